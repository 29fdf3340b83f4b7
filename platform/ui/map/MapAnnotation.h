#pragma once

#include "platform/location/Coordinate.h"

#include <optional>
#include <string>

namespace platform::ui {

// Something a map view marks at a place. The map reads the coordinate each
// time it draws or hit-tests, so an annotation whose place changes moves
// without being added again.
class MapAnnotation {
public:
    virtual ~MapAnnotation() = default;

    virtual location::Coordinate Coordinate() const = 0;
    // The callout's title; none shows no title.
    virtual std::optional<std::string> Title() const { return std::nullopt; }
};

}  // namespace platform::ui
