#pragma once

#include "platform/location/Coordinate.h"

namespace platform::ui {

// A part of the earth a map shows: its centre and its height and width in
// degrees of latitude and longitude.
struct MapRegion {
    location::Coordinate Center;
    double LatitudeDelta = 0;
    double LongitudeDelta = 0;

    // The region round `center` that is `latitudinalMeters` from north to
    // south and `longitudinalMeters` from east to west.
    static MapRegion FromDistances(location::Coordinate center, double latitudinalMeters, double longitudinalMeters);

    friend bool operator==(const MapRegion&, const MapRegion&) = default;
};

}  // namespace platform::ui
