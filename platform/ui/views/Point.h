#pragma once

namespace platform::ui {

// A position in points, in the coordinates of the parent view.
struct Point {
    double X = 0;
    double Y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

}  // namespace platform::ui
