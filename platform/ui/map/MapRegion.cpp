#include "platform/ui/map/MapRegion.h"

#include "platform/ui/map/MapProjection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::ui {

MapRegion MapRegion::FromDistances(location::Coordinate center, double latitudinalMeters, double longitudinalMeters) {
    const double metersPerDegree = MapProjection::kEarthRadius * std::numbers::pi / 180;
    // Near the poles a degree of longitude shrinks to nothing; keep the span finite.
    const double parallel = std::max(std::cos(center.latitude * std::numbers::pi / 180), 1e-6);
    return {center, latitudinalMeters / metersPerDegree,
            std::min(360.0, longitudinalMeters / (metersPerDegree * parallel))};
}

}  // namespace platform::ui
