/*
 * Passes calls on a map outlet to the MapWidget behind it. Each call looks the widget up anew
 * through map(), so no map state is held here and two wrappers around one widget see the same map.
 * Without a MapWidget, setters do nothing and getters answer with an empty value or null. The
 * widget itself relies on this when it wraps itself in a short-lived MapView for delegate calls.
 */
#include "platform/ui/map/MapView.h"

#include "platform/ui/map/MapWidget.h"

namespace platform::ui {

bool MapView::Accepts(const QMetaObject& meta) { return meta.inherits(&MapWidget::staticMetaObject); }

// qobject_cast gives null for a null pointer as well as for a widget of another class, so callers
// need just one check.
MapWidget* MapView::map() const { return qobject_cast<MapWidget*>(widget_.data()); }

void MapView::SetDelegate(const std::shared_ptr<MapViewDelegate>& delegate) {
    if (auto* m = map()) m->SetDelegate(delegate);
}

std::shared_ptr<MapViewDelegate> MapView::Delegate() const {
    auto* m = map();
    return m ? m->Delegate() : nullptr;
}

location::Coordinate MapView::CenterCoordinate() const {
    auto* m = map();
    return m ? m->Projection().Center() : location::Coordinate{};
}

void MapView::SetCenterCoordinate(location::Coordinate center, bool /*animated*/) {
    if (auto* m = map()) m->SetCenter(center);
}

MapRegion MapView::Region() const {
    auto* m = map();
    return m ? m->Region() : MapRegion{};
}

bool MapView::MovedByUser() const {
    auto* m = map();
    return m && m->MovedByUser();
}

// A widget that has no size yet holds the region back and fits it at its first real size.
void MapView::SetRegion(const MapRegion& region, bool /*animated*/) {
    if (auto* m = map()) m->SetRegion(region);
}

void MapView::AddAnnotation(std::shared_ptr<MapAnnotation> annotation) { AddAnnotations({std::move(annotation)}); }

void MapView::AddAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations) {
    if (auto* m = map()) m->AddAnnotations(annotations);
}

void MapView::RemoveAnnotation(const std::shared_ptr<MapAnnotation>& annotation) { RemoveAnnotations({annotation}); }

void MapView::RemoveAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations) {
    if (auto* m = map()) m->RemoveAnnotations(annotations);
}

std::vector<std::shared_ptr<MapAnnotation>> MapView::Annotations() const {
    auto* m = map();
    return m ? m->Annotations() : std::vector<std::shared_ptr<MapAnnotation>>{};
}

std::shared_ptr<MapAnnotationView> MapView::DequeueReusableAnnotationView(const std::string& identifier) {
    auto* m = map();
    return m ? m->DequeueReusableAnnotationView(identifier) : nullptr;
}

// Though const, this can call the delegate: ViewFor first makes the views still missing on screen.
MapAnnotationView* MapView::ViewForAnnotation(const std::shared_ptr<MapAnnotation>& annotation) const {
    auto* m = map();
    return m && annotation ? m->ViewFor(annotation.get()) : nullptr;
}

// The widget's answer is dropped: an annotation that was not added, or that has no view because it
// is off screen, leaves the selection as it was.
void MapView::SelectAnnotation(const std::shared_ptr<MapAnnotation>& annotation, bool /*animated*/) {
    if (auto* m = map()) m->Select(annotation);
}

void MapView::DeselectAnnotation(const std::shared_ptr<MapAnnotation>& annotation, bool /*animated*/) {
    if (auto* m = map()) m->Deselect(annotation.get());
}

// The widget holds at most one selection, so the list has one entry or none.
std::vector<std::shared_ptr<MapAnnotation>> MapView::SelectedAnnotations() const {
    auto* m = map();
    if (!m || !m->Selected()) return {};
    return {m->Selected()};
}

bool MapView::ShowsUserLocation() const {
    auto* m = map();
    return m && m->ShowsUserLocation();
}

void MapView::SetShowsUserLocation(bool shows) {
    if (auto* m = map()) m->SetShowsUserLocation(shows);
}

std::shared_ptr<UserLocationAnnotation> MapView::UserLocation() const {
    auto* m = map();
    return m ? m->UserLocation() : nullptr;
}

Point MapView::ConvertCoordinate(location::Coordinate coordinate) const {
    auto* m = map();
    return m ? m->Projection().PointFor(coordinate) : Point{};
}

location::Coordinate MapView::ConvertPoint(Point point) const {
    auto* m = map();
    return m ? m->Projection().CoordinateAt(point) : location::Coordinate{};
}

}  // namespace platform::ui
