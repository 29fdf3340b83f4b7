#pragma once

#include "platform/ui/map/MapAnnotation.h"

#include <optional>
#include <string>

namespace platform::ui {

// The user's own position on a map view that shows it. The map view keeps it
// up to date from the platform's position service and draws it itself unless
// its delegate gives a view for it; it is not among the added annotations.
class UserLocationAnnotation : public MapAnnotation {
public:
    static constexpr const char* kTitle = "My Location";

    location::Coordinate Coordinate() const override { return coordinate_; }
    std::optional<std::string> Title() const override { return kTitle; }

    // False until the first fix.
    bool Known() const { return known_; }
    void Update(location::Coordinate coordinate) {
        coordinate_ = coordinate;
        known_ = true;
    }

private:
    location::Coordinate coordinate_;
    bool known_ = false;
};

}  // namespace platform::ui
