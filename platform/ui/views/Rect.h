#pragma once

#include "platform/ui/views/Point.h"

namespace platform::ui {

// A view's frame in points, in the coordinates of its parent view.
struct Rect {
    double X = 0;
    double Y = 0;
    double Width = 0;
    double Height = 0;

    Point Center() const { return {X + Width / 2, Y + Height / 2}; }

    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace platform::ui
