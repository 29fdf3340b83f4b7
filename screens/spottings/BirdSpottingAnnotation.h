#pragma once

#include "core/catalogue/BirdCollection.h"
#include "core/spottings/Spotting.h"
#include "platform/ui/map/MapAnnotation.h"

#include <memory>
#include <optional>
#include <string>

namespace screens {

// The pin of one spotting on the spotting map. Its place is read from the
// spotting whenever the map asks, so the pin follows the spotting; its bird
// and title are taken once, when it is made.
class BirdSpottingAnnotation : public platform::ui::MapAnnotation {
public:
    explicit BirdSpottingAnnotation(std::shared_ptr<core::Spotting> spotting);

    const std::shared_ptr<core::Spotting>& Spotting() const { return spotting_; }
    // Latitude first.
    platform::location::Coordinate Coordinate() const override;
    // The bird's name as the screens show it; none for an unknown bird or one without a name.
    std::optional<std::string> Title() const override { return title_; }

    // The spotting's bird, looked up once; none when the catalogue does not know it.
    core::BirdPtr Bird;

private:
    std::shared_ptr<core::Spotting> spotting_;
    std::optional<std::string> title_;
};

}  // namespace screens
