#pragma once

#include <memory>

namespace platform::ui {

class CalloutAccessory;
class MapAnnotation;
class MapAnnotationView;
class MapView;

// What a map view asks and tells its owner. Called on the main thread; an
// exception is logged and the map carries on as if the delegate had not answered.
class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;

    // The view that draws `annotation` (often one from
    // MapView::DequeueReusableAnnotationView); none: the map's own (a standard
    // pin, or the position dot for the user's position).
    virtual std::shared_ptr<MapAnnotationView> GetViewForAnnotation(MapView& /*map*/,
                                                                    const std::shared_ptr<MapAnnotation>& /*annotation*/) {
        return nullptr;
    }
    // The user (or code) selected the view; its callout opens right after.
    virtual void DidSelectAnnotationView(MapView& /*map*/, MapAnnotationView& /*view*/) {}
    virtual void DidDeselectAnnotationView(MapView& /*map*/, MapAnnotationView& /*view*/) {}
    // The user tapped a control (a button) of the view's open callout.
    virtual void CalloutAccessoryControlTapped(MapView& /*map*/, MapAnnotationView& /*view*/,
                                               const CalloutAccessory& /*control*/) {}
};

}  // namespace platform::ui
