#pragma once

#include "platform/location/Coordinate.h"
#include "platform/ui/map/MapAnnotation.h"
#include "platform/ui/map/MapAnnotationView.h"
#include "platform/ui/map/MapRegion.h"
#include "platform/ui/map/MapViewDelegate.h"
#include "platform/ui/map/UserLocationAnnotation.h"
#include "platform/ui/views/View.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

class MapWidget;

// Outlet wrapper for a map view (a MapWidget in the layout): a region of our
// own map, annotations drawn by their views, the user's position, callouts,
// and a delegate told of selections and callout taps. The user drags to pan
// and zooms with the wheel or a double click. Region changes take effect at
// once (`animated` is accepted for the callers' sake).
class MapView : public View {
public:
    static constexpr const char* kKind = "map view";

    explicit MapView(QWidget* widget) : View(widget) {}
    static bool Accepts(const QMetaObject& meta);

    // Kept weakly: the owner keeps its delegate alive.
    void SetDelegate(const std::shared_ptr<MapViewDelegate>& delegate);
    std::shared_ptr<MapViewDelegate> Delegate() const;

    location::Coordinate CenterCoordinate() const;
    void SetCenterCoordinate(location::Coordinate center, bool animated);
    MapRegion Region() const;
    // Centres on the region and zooms so that all of it shows.
    void SetRegion(const MapRegion& region, bool animated);
    // Whether the user has panned or zoomed since the centre or region was last set.
    bool MovedByUser() const;

    void AddAnnotation(std::shared_ptr<MapAnnotation> annotation);
    void AddAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations);
    void RemoveAnnotation(const std::shared_ptr<MapAnnotation>& annotation);
    void RemoveAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations);
    // The added annotations in order (not the user's position).
    std::vector<std::shared_ptr<MapAnnotation>> Annotations() const;

    // A view whose annotation left the screen, made with `identifier`; none when there is none.
    std::shared_ptr<MapAnnotationView> DequeueReusableAnnotationView(const std::string& identifier);
    // The view that draws the annotation now; null while it is off screen.
    MapAnnotationView* ViewForAnnotation(const std::shared_ptr<MapAnnotation>& annotation) const;

    void SelectAnnotation(const std::shared_ptr<MapAnnotation>& annotation, bool animated);
    void DeselectAnnotation(const std::shared_ptr<MapAnnotation>& annotation, bool animated);
    std::vector<std::shared_ptr<MapAnnotation>> SelectedAnnotations() const;

    bool ShowsUserLocation() const;
    void SetShowsUserLocation(bool shows);
    std::shared_ptr<UserLocationAnnotation> UserLocation() const;

    // Between the map's coordinates and its points (the view's own coordinates).
    Point ConvertCoordinate(location::Coordinate coordinate) const;
    location::Coordinate ConvertPoint(Point point) const;

private:
    MapWidget* map() const;
};

}  // namespace platform::ui
