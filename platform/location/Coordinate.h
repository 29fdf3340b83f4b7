#pragma once

namespace platform::location {

// A position on the earth in degrees (WGS 84).
struct Coordinate {
    double latitude = 0.0;
    double longitude = 0.0;

    friend bool operator==(const Coordinate&, const Coordinate&) = default;
};

}  // namespace platform::location
