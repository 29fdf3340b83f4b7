/*
 * Supplies the map with pin views for bird spottings and reacts when they are selected or tapped.
 * Each callback casts the annotation to BirdSpottingAnnotation, and the view and selection
 * callbacks then look up the bird by the spotting's key. Selecting a pin builds a BirdMapView for
 * its callout, while tapping the callout's button hands the spotting to Owner and starts the
 * segue. Pictures are loaded on first need and kept for later pins.
 */
#include "screens/spottings/BirdMapDelegate.h"

#include "core/catalogue/BirdDatabase.h"
#include "core/pictures/ImageTools.h"
#include "core/support/Logger.h"
#include "platform/Files.h"
#include "platform/ui/map/CalloutAccessory.h"
#include "platform/ui/map/MapAnnotationView.h"
#include "platform/ui/map/MapView.h"
#include "screens/spottings/BirdMapView.h"
#include "screens/spottings/BirdSpottingAnnotation.h"
#include "screens/spottings/SpottingsViewController.h"

#include <typeinfo>

namespace screens {

namespace {

// The file of the bird's first picture, or none.
std::optional<std::string> FirstPicture(const core::BirdPtr& bird) {
    // Covers an unknown bird, a bird without a picture list and an empty list, so front() is never
    // called on nothing.
    if (!bird || !bird->Images() || bird->Images()->empty()) return std::nullopt;
    return bird->Images()->front().FileName;
}

platform::graphics::ImagePtr LoadResource(const std::string& file) {
    return core::ImageTools::LoadImage(platform::Files::Resource(file).string());
}

}  // namespace

BirdMapDelegate::BirdMapDelegate(SpottingsViewController* owner) : Owner(owner) {}

BirdMapDelegate::~BirdMapDelegate() = default;

platform::graphics::ImagePtr BirdMapDelegate::CalloutPicture(const std::string& file) {
    auto it = calloutPictures_.find(file);
    // Tests for the key, not the picture, so even a null result is kept and that file is not tried
    // again.
    if (it != calloutPictures_.end()) return it->second;
    auto picture = core::ImageTools::ResizeImage(LoadResource(file), kCalloutPictureSize, kCalloutPictureSize);
    return calloutPictures_[file] = picture;
}

std::shared_ptr<platform::ui::MapAnnotationView> BirdMapDelegate::GetViewForAnnotation(
    platform::ui::MapView& map, const std::shared_ptr<platform::ui::MapAnnotation>& annotation) {
    // The user's position, and anything else, is the map's own business.
    auto spottingAnnotation = std::dynamic_pointer_cast<BirdSpottingAnnotation>(annotation);
    if (!spottingAnnotation || !spottingAnnotation->Spotting()) return nullptr;
    const auto bird = core::BirdDatabase::Instance().GetBird(spottingAnnotation->Spotting()->BirdKey());

    // A reused view may still show another bird, so the picture and accessories below are set
    // again every time.
    auto view = map.DequeueReusableAnnotationView(AnnotationId);
    if (!view) view = std::make_shared<platform::ui::MapAnnotationView>(annotation, AnnotationId);
    if (!pin_) pin_ = LoadResource(kPinPicture);
    view->SetImage(pin_);
    view->SetCanShowCallout(true);
    const auto picture = FirstPicture(bird);
    // The fallback also serves a known bird that has no pictures.
    view->SetLeftCalloutAccessory(platform::ui::CalloutAccessory::Picture(
        CalloutPicture(picture ? *picture : kFallbackPicture), kCalloutPictureSize, kCalloutPictureSize));
    view->SetRightCalloutAccessory(platform::ui::CalloutAccessory::DetailDisclosureButton());
    // Clears the detail view that an earlier selection may have left on a reused pin view.
    view->SetDetailCalloutAccessoryView(nullptr);
    return view;
}

void BirdMapDelegate::DidSelectAnnotationView(platform::ui::MapView&, platform::ui::MapAnnotationView& view) {
    auto* annotation = dynamic_cast<BirdSpottingAnnotation*>(view.Annotation().get());
    if (!annotation || !annotation->Spotting()) return;
    const auto bird = core::BirdDatabase::Instance().GetBird(annotation->Spotting()->BirdKey());
    // Replacing BirdView destroys the previous one along with its widget.
    BirdView = std::make_unique<BirdMapView>();
    BirdView->ContentView->SetAlpha(1);
    // For an unknown bird the view is still shown, with the layout's own picture and title.
    if (bird) {
        if (const auto picture = FirstPicture(bird)) BirdView->SetImage(LoadResource(*picture));
        BirdView->SetTitle(bird->Key().value_or(""));
    }
    view.SetDetailCalloutAccessoryView(BirdView->Widget());
}

void BirdMapDelegate::CalloutAccessoryControlTapped(platform::ui::MapView&, platform::ui::MapAnnotationView& view,
                                                    const platform::ui::CalloutAccessory&) {
    core::Logger::Log(kOpenLog);
    // A null annotation is made to fail just as the reference cast below fails on a wrong type,
    // with std::bad_cast.
    if (!view.Annotation()) throw std::bad_cast();
    auto& annotation = dynamic_cast<BirdSpottingAnnotation&>(*view.Annotation());
    // Owner is a QPointer, so it reads as null once the controller has been destroyed.
    if (!Owner) return;
    // Set before the segue starts, so the choice is in place when the segue runs.
    Owner->ChosenSpotting = annotation.Spotting();
    Owner->PerformOpeningSegue(SpottingsViewController::kMapSegue);
}

void BirdMapDelegate::DidDeselectAnnotationView(platform::ui::MapView&, platform::ui::MapAnnotationView&) {
    core::Logger::Log(kDeselectLog);
}

}  // namespace screens
