#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/map/MapProjection.h"
#include "platform/ui/map/MapRegion.h"

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::location {
class LocationManager;
}

namespace platform::ui {

class MapAnnotation;
class MapAnnotationView;
class MapCalloutWidget;
class MapTileSource;
class MapViewDelegate;
class UserLocationAnnotation;

// The widget behind a map view: our own map of the world (land and sea,
// graticule, scale bar) in spherical Mercator, the annotations as pictures
// over it, the user's position, and the callout of the selected annotation.
// Dragging pans, the wheel and a double click zoom. Annotation views exist
// only for annotations on screen and are handed back for reuse once theirs
// leave it. Layouts name it by kClassName.
class MapWidget : public QWidget {
    Q_OBJECT
    // Set from a layout: the user's position is shown while the map is.
    Q_PROPERTY(bool showsUserLocation READ ShowsUserLocation WRITE SetShowsUserLocation)

public:
    static constexpr const char* kClassName = "MapWidget";
    // Beyond this many points off screen an annotation's view is handed back.
    static constexpr int kViewMargin = 64;
    // A press that moves less than this is a tap, not a drag.
    static constexpr int kTapSlop = 6;
    // Zoom levels per wheel notch.
    static constexpr double kWheelZoom = 0.5;

    explicit MapWidget(QWidget* parent = nullptr);
    ~MapWidget() override;

    void SetDelegate(std::weak_ptr<MapViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<MapViewDelegate> Delegate() const { return delegate_.lock(); }

    // Sized as the widget is now, also while a resize waits to be delivered
    // (a hidden widget gets it only when it shows).
    const MapProjection& Projection() const;
    void SetCenter(location::Coordinate center);
    MapRegion Region() const { return Projection().Region(); }
    void SetRegion(const MapRegion& region);
    // Panned or zoomed by the user since SetCenter or SetRegion.
    bool MovedByUser() const { return movedByUser_; }

    void AddAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations);
    void RemoveAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations);
    const std::vector<std::shared_ptr<MapAnnotation>>& Annotations() const { return annotations_; }

    std::shared_ptr<MapAnnotationView> DequeueReusableAnnotationView(const std::string& identifier);
    // The view drawing `annotation` now; null while it is off screen.
    MapAnnotationView* ViewFor(const MapAnnotation* annotation);

    // Selects (deselecting the one before) and opens its callout; false when
    // the annotation is not on the map or has no view (off screen).
    bool Select(const std::shared_ptr<MapAnnotation>& annotation);
    void Deselect(const MapAnnotation* annotation);
    std::shared_ptr<MapAnnotation> Selected() const { return selected_; }

    bool ShowsUserLocation() const { return showsUserLocation_; }
    void SetShowsUserLocation(bool shows);
    const std::shared_ptr<UserLocationAnnotation>& UserLocation() const { return userLocation_; }

    // Where the picture of an annotation's view is drawn now (no view: the
    // standard pin's), in widget coordinates.
    QRectF PictureRect(const MapAnnotation& annotation, const MapAnnotationView* view) const;

    // The graticule's degree labels as they are drawn now, in widget
    // coordinates: whole and apart, so a label that would be cut by the edge or
    // cover another is left out.
    struct GraticuleLabel {
        QRectF rect;
        QString text;
    };
    std::vector<GraticuleLabel> GraticuleLabels() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Shown {
        MapAnnotation* annotation;
        MapAnnotationView* view;  // null: the standard pin
        QRectF picture;
    };

    // Makes views for the annotations on screen, hands back those that left;
    // with `shown`, also adds what is drawn, in annotation order.
    void SyncViews(std::vector<Shown>* shown = nullptr);
    QRectF PictureRectAt(QPointF at, const MapAnnotationView* view) const;
    // The view slot of an annotation on the map, or null.
    std::shared_ptr<MapAnnotationView>* ViewSlot(const MapAnnotation* annotation);
    std::shared_ptr<MapAnnotationView> AskView(const std::shared_ptr<MapAnnotation>& annotation);
    void Retire(std::shared_ptr<MapAnnotationView> view);
    bool OnScreen(QPointF at) const;
    // What is drawn, bottom-most first.
    std::vector<Shown> Visible();
    std::optional<Shown> HitTest(QPointF at);
    void Tapped(QPointF at);
    void ViewChanged();
    void OpenCallout();
    void CloseCallout();
    void PlaceCallout();
    void StartLocating();
    void StopLocating();

    // The picture as the painter blends it fastest, converted once per picture.
    const QImage& Sprite(const graphics::ImagePtr& image);

    void DrawGround(QPainter& p) const;
    // A tile server's tiles over the ground, when Info.json names one.
    void DrawTiles(QPainter& p);
    void DrawGraticule(QPainter& p) const;
    void DrawScale(QPainter& p) const;
    void DrawUserLocation(QPainter& p) const;

    mutable MapProjection projection_;
    std::optional<MapRegion> pendingRegion_;  // set before the widget had a size
    std::weak_ptr<MapViewDelegate> delegate_;

    std::vector<std::shared_ptr<MapAnnotation>> annotations_;
    // The view of each annotation, by its index; null while it is off screen.
    // Beside the annotations rather than looked up: every frame visits all.
    std::vector<std::shared_ptr<MapAnnotationView>> views_;
    std::map<std::string, std::vector<std::shared_ptr<MapAnnotationView>>> reusable_;
    std::shared_ptr<MapAnnotation> selected_;

    bool showsUserLocation_ = false;
    std::shared_ptr<UserLocationAnnotation> userLocation_;
    std::shared_ptr<MapAnnotationView> userView_;
    bool askedUserView_ = false;
    std::shared_ptr<location::LocationManager> locator_;

    QPointer<MapCalloutWidget> callout_;
    std::optional<QPoint> calloutTip_;  // where the callout points now

    bool movedByUser_ = false;
    bool pressed_ = false;
    bool dragging_ = false;
    QPoint pressAt_;
    QPoint lastAt_;

    std::vector<std::pair<graphics::ImagePtr, QImage>> sprites_;

    std::unique_ptr<MapTileSource> tiles_;
    bool tilesLooked_ = false;  // the tile address is read at the first draw
};

}  // namespace platform::ui
