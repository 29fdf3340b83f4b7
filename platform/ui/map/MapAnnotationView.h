#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/map/CalloutAccessory.h"
#include "platform/ui/map/MapAnnotation.h"
#include "platform/ui/views/Point.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

namespace platform::ui {

// How a map view draws one annotation: a picture centred on the annotation's
// place (moved by CenterOffset), and what its callout shows when the user
// selects it. The map draws these itself (no widget per pin) and reuses a
// view whose annotation left the screen for another, by reuse identifier, so
// whoever hands a view out sets everything it shows.
class MapAnnotationView {
public:
    MapAnnotationView(std::shared_ptr<MapAnnotation> annotation, std::string reuseIdentifier)
        : annotation_(std::move(annotation)), reuseIdentifier_(std::move(reuseIdentifier)) {}
    virtual ~MapAnnotationView() = default;

    const std::shared_ptr<MapAnnotation>& Annotation() const { return annotation_; }
    void SetAnnotation(std::shared_ptr<MapAnnotation> annotation) { annotation_ = std::move(annotation); }
    const std::string& ReuseIdentifier() const { return reuseIdentifier_; }

    // None: the map draws its standard pin.
    const graphics::ImagePtr& Image() const { return image_; }
    void SetImage(graphics::ImagePtr image) { image_ = std::move(image); }
    // Points from the place to the picture's centre.
    Point CenterOffset() const { return centerOffset_; }
    void SetCenterOffset(Point offset) { centerOffset_ = offset; }

    bool CanShowCallout() const { return canShowCallout_; }
    void SetCanShowCallout(bool can) { canShowCallout_ = can; }
    const std::shared_ptr<CalloutAccessory>& LeftCalloutAccessory() const { return left_; }
    void SetLeftCalloutAccessory(std::shared_ptr<CalloutAccessory> accessory) { left_ = std::move(accessory); }
    const std::shared_ptr<CalloutAccessory>& RightCalloutAccessory() const { return right_; }
    void SetRightCalloutAccessory(std::shared_ptr<CalloutAccessory> accessory) { right_ = std::move(accessory); }
    // A view shown under the callout's title while the callout is open; not
    // owned (whoever made it keeps it; the callout gives it back when it closes).
    QWidget* DetailCalloutAccessoryView() const { return detail_.data(); }
    void SetDetailCalloutAccessoryView(QWidget* view) { detail_ = view; }

    bool Selected() const { return selected_; }

private:
    friend class MapWidget;

    std::shared_ptr<MapAnnotation> annotation_;
    std::string reuseIdentifier_;
    graphics::ImagePtr image_;
    Point centerOffset_;
    bool canShowCallout_ = false;
    std::shared_ptr<CalloutAccessory> left_;
    std::shared_ptr<CalloutAccessory> right_;
    QPointer<QWidget> detail_;
    bool selected_ = false;
};

}  // namespace platform::ui
