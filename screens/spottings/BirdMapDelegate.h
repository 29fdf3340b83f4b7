#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/map/MapViewDelegate.h"

#include <QPointer>

#include <map>
#include <memory>
#include <string>

namespace screens {

class BirdMapView;
class SpottingsViewController;

// The spotting map's delegate: one look for every spotting pin (the same pin
// picture, a callout with the bird's picture and a disclosure button that
// opens the spotting), and a BirdMapView of the selected pin's bird.
class BirdMapDelegate : public platform::ui::MapViewDelegate {
public:
    // Reuse identifier of the pin views.
    static constexpr const char* AnnotationId = "BirdSpottingPin";
    // Pictures among the resources: the pin (its tip at the picture's centre)
    // and the callout picture of a bird the catalogue does not know.
    static constexpr const char* kPinPicture = "SpottingPin.png";
    static constexpr const char* kFallbackPicture = "SpottingCalloutBird.png";
    static constexpr double kCalloutPictureSize = 45;
    static constexpr const char* kOpenLog = "Spotting map: callout tapped";
    static constexpr const char* kDeselectLog = "Spotting map: pin deselected";

    explicit BirdMapDelegate(SpottingsViewController* owner);
    ~BirdMapDelegate() override;

    std::shared_ptr<platform::ui::MapAnnotationView> GetViewForAnnotation(
        platform::ui::MapView& map, const std::shared_ptr<platform::ui::MapAnnotation>& annotation) override;
    void DidSelectAnnotationView(platform::ui::MapView& map, platform::ui::MapAnnotationView& view) override;
    void CalloutAccessoryControlTapped(platform::ui::MapView& map, platform::ui::MapAnnotationView& view,
                                       const platform::ui::CalloutAccessory& control) override;
    void DidDeselectAnnotationView(platform::ui::MapView& map, platform::ui::MapAnnotationView& view) override;

    QPointer<SpottingsViewController> Owner;
    // Built for the last selected spotting pin; kept when the pin is deselected.
    std::unique_ptr<BirdMapView> BirdView;

private:
    // The picture of that resource file at callout size; many pins show the
    // same bird, so each file is read and scaled once.
    platform::graphics::ImagePtr CalloutPicture(const std::string& file);

    platform::graphics::ImagePtr pin_;
    std::map<std::string, platform::graphics::ImagePtr> calloutPictures_;
};

}  // namespace screens
