#pragma once

#include "platform/location/Coordinate.h"

#include <chrono>
#include <string>

namespace platform::location {

// One fix of the position source. A negative accuracy, speed or course means
// that the source did not report it.
struct Location {
    Coordinate coordinate;
    double horizontalAccuracy = -1.0;  // metres
    double speed = -1.0;               // metres per second
    double course = -1.0;              // degrees from true north
    std::chrono::system_clock::time_point timestamp{};

    // The platform's text for the fix, independent of the user's locale:
    // "<+52.52000000,+13.40500000> +/- 65.00m (speed 1.20 mps / course 90.00) @ 2024-05-01 10:59:44 +0000"
    std::string Description() const;
};

}  // namespace platform::location
