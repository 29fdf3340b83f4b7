/*
 * Shows the map and turns mouse input into panning, zooming and selection. annotations_ and views_
 * run in parallel: slot i of one belongs to slot i of the other, and a null view means none has
 * been made. SyncViews fills the slots of places on screen, by way of the delegate, and retires
 * views that leave to reusable_, from where the delegate can take them again. Painting and hit
 * testing both go through Visible(), so a tap finds what is drawn on top. Code that uses
 * projection_ calls Projection() first, or runs after a caller did, so that its size matches the
 * widget.
 */
#include "platform/ui/map/MapWidget.h"

#include "platform/dispatch/Guard.h"
#include "platform/location/LocationManager.h"
#include "platform/ui/map/Coastlines.h"
#include "platform/ui/map/MapAnnotation.h"
#include "platform/ui/map/MapAnnotationView.h"
#include "platform/ui/map/MapBackground.h"
#include "platform/ui/map/MapCalloutWidget.h"
#include "platform/ui/map/MapTileSource.h"
#include "platform/ui/map/MapView.h"
#include "platform/ui/map/MapViewDelegate.h"
#include "platform/ui/map/UserLocationAnnotation.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

namespace platform::ui {

namespace {

// The standard pin: a round head on a needle whose tip is the place.
constexpr double kPinHeadRadius = 7;
constexpr double kPinHeight = 30;

const QColor kGraticule(60, 90, 110, 60);
const QColor kGraticuleText(40, 70, 90, 170);
const QColor kUserDot(0, 118, 210);

QPointF ToQt(Point point) { return {point.X, point.Y}; }
Point FromQt(QPointF point) { return {point.x(), point.y()}; }

// 1, 2 or 5 times a power of ten, the largest not above `limit`.
double NiceStep(double limit) {
    // The limit must be above zero for the logarithm. For 0.07 the power is 0.01, and 5 * 0.01 =
    // 0.05 is the first product that fits; for 3.4 the power is 1 and the answer 2.
    const double power = std::pow(10.0, std::floor(std::log10(limit)));
    for (double factor : {5.0, 2.0, 1.0})
        if (factor * power <= limit) return factor * power;
    // Reached when rounding puts the power itself a hair above a limit that is a power of ten.
    return power;
}

// The step sets the decimals, so neighbouring labels differ: 0.05 gives ceil(1.30) = 2, 20 gives a
// negative number clamped to 0. The 1e-9 keeps a logarithm that lands just above a whole number,
// as may happen for 0.1, from adding a digit. The letter carries the sign; zero takes the positive
// one.
QString DegreesText(double value, double step, char positive, char negative) {
    const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 4);
    return QString::number(std::abs(value), 'f', decimals) + QChar(0x00B0) + QChar(value < 0 ? negative : positive);
}

// The standard pin drawn once, in its rectangle of PictureRect.
const QImage& StandardPin(bool selected) {
    static const auto draw = [](bool selected) {
        // The image is 16 by 30, the size PictureRectAt uses for a pin without a picture. Its
        // bottom centre is the tip, so the two must change together.
        QImage pin(static_cast<int>(2 * kPinHeadRadius + 2), static_cast<int>(kPinHeight),
                   QImage::Format_ARGB32_Premultiplied);
        pin.fill(Qt::transparent);
        QPainter p(&pin);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF tip(pin.width() / 2.0, pin.height());
        const QPointF head(tip.x(), kPinHeadRadius + 1);
        p.setPen(QPen(QColor(90, 90, 90), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(head, tip);
        p.setPen(QPen(QColor(120, 0, 0), 1));
        p.setBrush(selected ? QColor(255, 80, 60) : QColor(220, 30, 30));
        p.drawEllipse(head, kPinHeadRadius, kPinHeadRadius);
        return pin;
    };
    // Drawn at the first call and kept for the life of the process, which is why a reference can
    // be returned.
    static const QImage normal = draw(false);
    static const QImage chosen = draw(true);
    return selected ? chosen : normal;
}

// Pictures the map keeps converted; more than this many different ones
// start the collection again.
constexpr std::size_t kMaxSprites = 32;

// The lines of whole steps of degrees that cross the map now: for each, where
// it crosses (x of a meridian, y of a parallel) and its degrees.
struct Graticule {
    double step = 0;
    std::vector<std::pair<double, double>> meridians, parallels;
};

// A region without extent gives no lines and a step of 0. The larger span sets the step for both
// directions: 30 degrees across and 20 down give a limit of 10 and a step of 10. With the left
// edge at 12.3 the meridians then start at ceil(1.23) * 10 = 20.
Graticule GraticuleOf(const MapProjection& projection, QSizeF size) {
    const MapRegion region = projection.Region();
    if (region.LongitudeDelta <= 0 || region.LatitudeDelta <= 0) return {};
    Graticule lines;
    // Three lines or so across.
    lines.step = NiceStep(std::max(region.LongitudeDelta, region.LatitudeDelta) / 3);
    const double step = lines.step;
    const auto topLeft = projection.CoordinateAt({0, 0});
    const auto bottomRight = projection.CoordinateAt({size.width(), size.height()});
    for (double lon = std::ceil(topLeft.longitude / step) * step; lon <= bottomRight.longitude; lon += step)
        lines.meridians.emplace_back(projection.PointFor({region.Center.latitude, lon}).X, lon);
    // Latitude falls as y grows, so the bottom edge has the lowest value and the loop starts
    // there.
    for (double lat = std::ceil(bottomRight.latitude / step) * step; lat <= topLeft.latitude; lat += step)
        lines.parallels.emplace_back(projection.PointFor({lat, region.Center.longitude}).Y, lat);
    return lines;
}

// GraticuleLabels measures with this size and DrawGraticule paints with it; were they to differ,
// text would not fit its rectangles.
QFont GraticuleFont(QFont font) {
    font.setPixelSize(9);
    return font;
}

}  // namespace

MapWidget::MapWidget(QWidget* parent)
    : QWidget(parent), userLocation_(std::make_shared<UserLocationAnnotation>()) {
    // Qt no longer clears the widget before a paint, so DrawGround has to cover the whole
    // rectangle or old pixels would stay.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    projection_.SetSize(width(), height());
    callout_ = new MapCalloutWidget(this);
    Coastlines::Preload();
}

// Runs while the members still exist; the callout, a child, is deleted later by QWidget's
// destructor.
MapWidget::~MapWidget() {
    StopLocating();
    if (callout_) callout_->Clear();
}

// Qt holds back the resize event of a hidden widget until it is shown, so the size is compared at
// each use instead of trusting resizeEvent alone. The reference is to the live projection and
// follows later pans and zooms.
const MapProjection& MapWidget::Projection() const {
    if (projection_.Width() != width() || projection_.Height() != height()) projection_.SetSize(width(), height());
    return projection_;
}

void MapWidget::SetCenter(location::Coordinate center) {
    // A region still waiting for a size would otherwise bring its old centre back when resizeEvent
    // fits it; its span stays.
    if (pendingRegion_) pendingRegion_->Center = center;
    projection_.SetCenter(center);
    movedByUser_ = false;
    ViewChanged();
}

void MapWidget::SetRegion(const MapRegion& region) {
    Projection();
    // No zoom can be worked out without a size. The centre is taken at once, so that
    // CenterCoordinate answers correctly, and the region waits for resizeEvent.
    if (width() <= 0 || height() <= 0) {
        pendingRegion_ = region;
        projection_.SetCenter(region.Center);
    } else {
        pendingRegion_.reset();
        projection_.Fit(region);
    }
    movedByUser_ = false;
    ViewChanged();
}

void MapWidget::AddAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations) {
    for (const auto& annotation : annotations)
        if (annotation) {
            annotations_.push_back(annotation);
            // Keeps the two lists the same length. The view is made by SyncViews once the place is
            // on screen, not here.
            views_.push_back(nullptr);
        }
    update();
}

void MapWidget::RemoveAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations) {
    std::unordered_set<const MapAnnotation*> gone;
    for (const auto& annotation : annotations) {
        if (!annotation) continue;
        gone.insert(annotation.get());
        // Deselecting comes before the slots are cleared, because the delegate is told with the
        // view that is still in its slot.
        if (annotation == selected_) Deselect(annotation.get());
    }
    // One pass over the rest, not one per removed annotation.
    std::size_t kept = 0;
    // Moves the kept entries down over the gaps, in order. With A, B, C and B removed, C goes from
    // slot 2 to slot 1 and both lists shrink to 2. An annotation that was added twice loses both
    // slots.
    for (std::size_t i = 0; i < annotations_.size(); ++i) {
        if (gone.contains(annotations_[i].get())) {
            Retire(std::move(views_[i]));
            continue;
        }
        annotations_[kept] = std::move(annotations_[i]);
        views_[kept++] = std::move(views_[i]);
    }
    annotations_.resize(kept);
    views_.resize(kept);
    update();
}

std::shared_ptr<MapAnnotationView> MapWidget::DequeueReusableAnnotationView(const std::string& identifier) {
    auto it = reusable_.find(identifier);
    if (it == reusable_.end() || it->second.empty()) return nullptr;
    // The view leaves the pool, so it cannot be handed out for two annotations; the last one
    // retired goes first.
    auto view = std::move(it->second.back());
    it->second.pop_back();
    return view;
}

MapAnnotationView* MapWidget::ViewFor(const MapAnnotation* annotation) {
    // An annotation just added, or one whose coordinate moved it on screen, gets its view here
    // without waiting for a paint. This may call the delegate.
    SyncViews();
    const auto* slot = ViewSlot(annotation);
    return slot ? slot->get() : nullptr;
}

// The pointer goes into views_ and is good only until that vector grows or shrinks, which a
// delegate callback can cause.
std::shared_ptr<MapAnnotationView>* MapWidget::ViewSlot(const MapAnnotation* annotation) {
    for (std::size_t i = 0; i < annotations_.size(); ++i)
        if (annotations_[i].get() == annotation) return &views_[i];
    return nullptr;
}

bool MapWidget::Select(const std::shared_ptr<MapAnnotation>& annotation) {
    if (!annotation || std::find(annotations_.begin(), annotations_.end(), annotation) == annotations_.end())
        return false;
    if (annotation == selected_) return true;
    // Fetched before the old selection is dropped, so a failed call for a place off screen leaves
    // that selection alone.
    MapAnnotationView* view = ViewFor(annotation.get());
    if (!view) return false;
    if (selected_) Deselect(selected_.get());
    selected_ = annotation;
    view->selected_ = true;
    if (auto delegate = Delegate()) {
        MapView self(this);
        dispatch::RunGuarded("ui: map delegate DidSelectAnnotationView",
                             [&] { delegate->DidSelectAnnotationView(self, *view); });
    }
    // Comes after the callback, so accessories the delegate sets on the view there are already in
    // the callout.
    OpenCallout();
    update();
    return true;
}

void MapWidget::Deselect(const MapAnnotation* annotation) {
    if (!selected_ || selected_.get() != annotation) return;
    const auto annotationKept = selected_;  // alive through the callback
    // Cleared before the callback: a delegate that asks for the selection finds none, and a nested
    // Deselect returns at once.
    selected_.reset();
    CloseCallout();
    if (auto* slot = ViewSlot(annotation); slot && *slot) {
        // A copy of the pointer, since the callback may remove the annotation and with it the
        // slot.
        const auto view = *slot;
        view->selected_ = false;
        if (auto delegate = Delegate()) {
            MapView self(this);
            dispatch::RunGuarded("ui: map delegate DidDeselectAnnotationView",
                                 [&] { delegate->DidDeselectAnnotationView(self, *view); });
        }
    }
    update();
}

void MapWidget::SetShowsUserLocation(bool shows) {
    if (showsUserLocation_ == shows) return;
    showsUserLocation_ = shows;
    // While the widget is hidden just the flag is kept, and showEvent starts the updates.
    if (shows && isVisible())
        StartLocating();
    else if (!shows)
        StopLocating();
    update();
}

void MapWidget::StartLocating() {
    if (locator_) return;
    dispatch::RunGuarded("ui: map position updates", [&] {
        // If Create throws, locator_ stays empty and the next StartLocating tries again.
        locator_ = location::LocationManager::Create();
        locator_->RequestWhenInUseAuthorization();
        QPointer<MapWidget> self(this);
        // Set before updates start, so the first fix has a receiver. The guarded pointer turns
        // null when the widget is destroyed, and only the last fix of a batch is used.
        locator_->SetLocationsUpdatedHandler([self](const std::vector<location::Location>& fixes) {
            if (!self || fixes.empty()) return;
            self->userLocation_->Update(fixes.back().coordinate);
            self->update();
        });
        locator_->StartUpdatingLocation();
    });
}

void MapWidget::StopLocating() {
    if (!locator_) return;
    locator_->StopUpdatingLocation();
    locator_->SetLocationsUpdatedHandler(nullptr);
    locator_.reset();
}

// Tests the place, not its picture. The margin lets a view exist while its place is just outside
// and its picture may already reach in.
bool MapWidget::OnScreen(QPointF at) const {
    return at.x() >= -kViewMargin && at.y() >= -kViewMargin && at.x() <= width() + kViewMargin &&
           at.y() <= height() + kViewMargin;
}

std::shared_ptr<MapAnnotationView> MapWidget::AskView(const std::shared_ptr<MapAnnotation>& annotation) {
    std::shared_ptr<MapAnnotationView> view;
    if (auto delegate = Delegate()) {
        MapView self(this);
        view = dispatch::RunGuarded(
            "ui: map delegate GetViewForAnnotation", [&] { return delegate->GetViewForAnnotation(self, annotation); },
            std::shared_ptr<MapAnnotationView>());
    }
    // The empty identifier makes Retire drop such views instead of pooling them. The position dot
    // gets no callout.
    if (!view) {
        // The map's own: the standard pin, or the position dot.
        view = std::make_shared<MapAnnotationView>(annotation, "");
        view->SetCanShowCallout(annotation != userLocation_);
    }
    // A reused view may still carry another annotation or selection state, so both are set
    // whatever the delegate returned.
    view->SetAnnotation(annotation);
    view->selected_ = false;
    return view;
}

void MapWidget::Retire(std::shared_ptr<MapAnnotationView> view) {
    if (!view || view->ReuseIdentifier().empty()) return;
    view->selected_ = false;
    // A pooled view must not go on standing for the annotation it has left.
    view->SetAnnotation(nullptr);
    reusable_[view->ReuseIdentifier()].push_back(std::move(view));
}

void MapWidget::SyncViews(std::vector<Shown>* shown) {
    Projection();
    const QRectF screen = rect();
    // One projection of each annotation serves both the views and the drawing.
    // By index: a delegate that adds annotations while it makes a view moves them.
    for (std::size_t i = 0; i < annotations_.size(); ++i) {
        MapAnnotation* annotation = annotations_[i].get();
        const QPointF at = ToQt(projection_.PointFor(annotation->Coordinate()));
        const bool on = OnScreen(at);
        if (on && !views_[i]) {
            const auto asked = annotations_[i];
            auto view = AskView(asked);
            // The delegate may have removed annotations, so that slot i is gone or belongs to
            // another one. The new view is dropped and the pass ends; RemoveAnnotations has
            // already asked for a repaint, which makes a fresh pass.
            if (i >= annotations_.size() || annotations_[i] != asked) return;  // the map changed meanwhile
            views_[i] = std::move(view);
        } else if (!on && views_[i] && annotation != selected_.get()) {
            // The selected annotation keeps its view off screen, since its callout and the
            // deselect callback need it.
            Retire(std::move(views_[i]));
            continue;
        }
        if (!shown || !views_[i]) continue;
        const QRectF picture = PictureRectAt(at, views_[i].get());
        if (picture.intersects(screen)) shown->push_back({annotation, views_[i].get(), picture});
    }
    if (showsUserLocation_ && userLocation_->Known() && !askedUserView_) {
        // Set before the delegate is asked, so a callback that leads back here does not ask a
        // second time.
        askedUserView_ = true;
        userView_ = AskView(userLocation_);
    }
}

QRectF MapWidget::PictureRect(const MapAnnotation& annotation, const MapAnnotationView* view) const {
    Projection();
    return PictureRectAt(ToQt(projection_.PointFor(annotation.Coordinate())), view);
}

// A picture is centred on the place plus the view's offset: 32 by 32 at (100, 100) with offset (0,
// -16) spans (84, 68) to (116, 100). The pin's rectangle there is (92, 70) to (108, 100), its tip
// on the place.
QRectF MapWidget::PictureRectAt(QPointF at, const MapAnnotationView* view) const {
    if (view && view->Image()) {
        const QSizeF size(view->Image()->Width(), view->Image()->Height());
        const QPointF center = at + ToQt(view->CenterOffset());
        return {center - QPointF(size.width() / 2, size.height() / 2), size};
    }
    return {at.x() - kPinHeadRadius - 1, at.y() - kPinHeight, 2 * kPinHeadRadius + 2, kPinHeight};
}

std::vector<MapWidget::Shown> MapWidget::Visible() {
    std::vector<Shown> shown;
    SyncViews(&shown);
    std::optional<Shown> selected;
    const auto chosen =
        std::find_if(shown.begin(), shown.end(), [&](const Shown& item) { return item.annotation == selected_.get(); });
    if (selected_ && chosen != shown.end()) {
        // Copied first, because erase makes the iterator invalid. The stable sort below keeps pins
        // of equal height in their added order, so they do not swap between paints.
        selected = *chosen;
        shown.erase(chosen);
    }
    // Lower pins in front, as things nearer the viewer; the selected one on top.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Shown& a, const Shown& b) { return a.picture.center().y() < b.picture.center().y(); });
    if (selected) shown.push_back(*selected);
    return shown;
}

std::optional<MapWidget::Shown> MapWidget::HitTest(QPointF at) {
    const auto shown = Visible();
    // Visible() lists back to front, so the reverse walk meets the topmost picture first. Two
    // points around each are allowed for near misses.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if (it->picture.adjusted(-2, -2, 2, 2).contains(at)) return *it;
    return std::nullopt;
}

void MapWidget::Tapped(QPointF at) {
    const auto hit = HitTest(at);
    if (!hit) {
        if (selected_) Deselect(selected_.get());
        return;
    }
    // The hit holds a plain pointer, while Select needs the shared one. The return after it
    // matters: the delegate may have changed annotations_, and the loop must not go on.
    for (const auto& annotation : annotations_)
        if (annotation.get() == hit->annotation) {
            Select(annotation);
            return;
        }
}

void MapWidget::ViewChanged() {
    // The callout is a child widget that a repaint does not move, so it is placed here.
    PlaceCallout();
    update();
}

void MapWidget::OpenCallout() {
    if (!callout_ || !selected_) return;
    auto* slot = ViewSlot(selected_.get());
    if (!slot || !*slot) return;
    MapAnnotationView& view = **slot;
    const std::string title = selected_->Title().value_or("");
    // A title or a left or right accessory is needed; a detail view alone opens nothing.
    if (!view.CanShowCallout() ||
        (title.empty() && !view.LeftCalloutAccessory() && !view.RightCalloutAccessory()))
        return;
    QPointer<MapWidget> self(this);
    // The handler holds neither the map nor the view alive, so a tap after either is gone does
    // nothing.
    std::weak_ptr<MapAnnotationView> weakView = *slot;
    callout_->Fill(title, view.LeftCalloutAccessory(), view.RightCalloutAccessory(), view.DetailCalloutAccessoryView(),
                   [self, weakView](const std::shared_ptr<CalloutAccessory>& control) {
                       auto tapped = weakView.lock();
                       if (!self || !tapped || !control) return;
                       if (auto delegate = self->Delegate()) {
                           MapView map(self.data());
                           dispatch::RunGuarded("ui: map delegate CalloutAccessoryControlTapped", [&] {
                               delegate->CalloutAccessoryControlTapped(map, *tapped, *control);
                           });
                       }
                   });
    callout_->show();
    callout_->raise();
    // Forgetting the old tip makes PlaceCallout position the newly filled callout even where the
    // tip has not moved. It must be shown before, as PlaceCallout skips a hidden one.
    calloutTip_.reset();
    PlaceCallout();
}

void MapWidget::CloseCallout() {
    if (!callout_) return;
    callout_->Clear();
    callout_->hide();
}

void MapWidget::PlaceCallout() {
    if (!callout_ || callout_->isHidden() || !selected_) return;
    auto* slot = ViewSlot(selected_.get());
    if (!slot || !*slot) return;
    const QRectF picture = PictureRect(*selected_, slot->get());
    const QPoint tip(static_cast<int>(std::lround(picture.center().x())), static_cast<int>(std::lround(picture.top())));
    // Each paint with an open callout queues another call here. Stopping at an unchanged tip keeps
    // that from moving the child, and so perhaps repainting, over and over.
    if (calloutTip_ && *calloutTip_ == tip) return;
    calloutTip_ = tip;
    callout_->PointAt(tip);
}

void MapWidget::paintEvent(QPaintEvent*) {
    // DrawGround, DrawTiles and DrawScale read projection_ directly and rely on this call for its
    // size.
    Projection();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    DrawGround(p);
    DrawTiles(p);
    DrawGraticule(p);

    // Every pin is a picture blitted at a whole point: thousands of them cost
    // no more than a copy each.
    for (const Shown& item : Visible()) {
        const QPoint at(static_cast<int>(std::lround(item.picture.left())),
                        static_cast<int>(std::lround(item.picture.top())));
        if (item.view && item.view->Image())
            p.drawImage(at, Sprite(item.view->Image()));
        else
            p.drawImage(at, StandardPin(item.view && item.view->Selected()));
    }
    DrawUserLocation(p);
    DrawScale(p);

    // A pin that moved by itself (its coordinate changed) takes its callout along.
    if (callout_ && !callout_->isHidden())
        QTimer::singleShot(0, this, [self = QPointer<MapWidget>(this)] {
            if (self) self->PlaceCallout();
        });
}

// Converts a picture once instead of at each paint. Use the reference at once: a later call may
// clear the collection.
const QImage& MapWidget::Sprite(const graphics::ImagePtr& image) {
    for (const auto& [picture, sprite] : sprites_)
        if (picture == image) return sprite;
    if (sprites_.size() >= kMaxSprites) sprites_.clear();
    return sprites_.emplace_back(image, image->Native().convertToFormat(QImage::Format_ARGB32_Premultiplied)).second;
}

void MapWidget::DrawGround(QPainter& p) const {
    if (const auto coastlines = Coastlines::Shared())
        coastlines->Draw(p, projection_, rect(), MapBackground::Shared().Brush(projection_));
    else
        MapBackground::Shared().Draw(p, projection_, rect());
}

void MapWidget::DrawTiles(QPainter& p) {
    // The flag tells "no source configured" from "not looked yet", so a null answer is not asked
    // for again at each paint. The callback repaints when tiles change.
    if (!tilesLooked_) {
        tilesLooked_ = true;
        tiles_ = MapTileSource::Configured([self = QPointer<MapWidget>(this)] {
            if (self) self->update();
        });
    }
    if (tiles_) tiles_->Draw(p, projection_);
}

std::vector<MapWidget::GraticuleLabel> MapWidget::GraticuleLabels() const {
    const Graticule lines = GraticuleOf(Projection(), size());
    const QFontMetricsF metrics(GraticuleFont(font()));
    const QRectF inside = QRectF(rect()).adjusted(2, 1, -2, -1);
    const auto sized = [&](const QString& text) { return QSizeF(metrics.horizontalAdvance(text), metrics.height()); };

    std::vector<GraticuleLabel> labels;
    // Longitudes along the top, right of their lines.
    for (const auto& [x, lon] : lines.meridians) {
        const QString text = DegreesText(lon, lines.step, 'E', 'W');
        const QRectF at(QPointF(x + 3, inside.top()), sized(text));
        if (inside.contains(at)) labels.push_back({at, text});
    }
    // Latitude labels are checked against the longitude labels alone, which come first in the
    // list; this count marks where those end.
    const auto longitudes = static_cast<std::ptrdiff_t>(labels.size());
    // Latitudes at the right edge (the scale bar sits bottom left), above their lines.
    for (const auto& [y, lat] : lines.parallels) {
        const QString text = DegreesText(lat, lines.step, 'N', 'S');
        const QSizeF size = sized(text);
        const QRectF at(QPointF(inside.right() - size.width(), y - 2 - size.height()), size);
        const bool covers = std::any_of(labels.begin(), labels.begin() + longitudes,
                                        [&](const GraticuleLabel& other) { return other.rect.intersects(at); });
        if (inside.contains(at) && !covers) labels.push_back({at, text});
    }
    return labels;
}

void MapWidget::DrawGraticule(QPainter& p) const {
    const Graticule lines = GraticuleOf(Projection(), size());
    p.setPen(QPen(kGraticule, 1));
    for (const auto& [x, lon] : lines.meridians) p.drawLine(QPointF(x, 0), QPointF(x, height()));
    for (const auto& [y, lat] : lines.parallels) p.drawLine(QPointF(0, y), QPointF(width(), y));
    p.setFont(GraticuleFont(p.font()));
    p.setPen(kGraticuleText);
    for (const GraticuleLabel& label : GraticuleLabels())
        p.drawText(label.rect, Qt::AlignLeft | Qt::AlignTop, label.text);
}

void MapWidget::DrawScale(QPainter& p) const {
    const double metersPerPoint = projection_.MetersPerPoint();
    if (metersPerPoint <= 0) return;
    // At 10 metres a point and a width of 360, the limit is 10 * 120 = 1200 metres. NiceStep makes
    // it 1000, so the bar is 100 points long and reads 1 km.
    const double meters = NiceStep(metersPerPoint * std::max(40, width() / 3));
    const double length = meters / metersPerPoint;
    const QString text = meters >= 1000 ? QString::number(meters / 1000) + " km" : QString::number(meters) + " m";
    const QPointF origin(12, height() - 14);

    QFont font = p.font();
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    const QRectF back(origin.x() - 6, origin.y() - 20, std::max(length, 40.0) + 12, 28);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 170));
    p.drawRoundedRect(back, 5, 5);
    p.setPen(QPen(QColor(40, 40, 40), 2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(origin, origin + QPointF(length, 0));
    p.drawLine(origin + QPointF(0, -4), origin + QPointF(0, 1));
    p.drawLine(origin + QPointF(length, -4), origin + QPointF(length, 1));
    p.drawLine(origin + QPointF(length / 2, -3), origin + QPointF(length / 2, 0));
    p.setPen(QColor(40, 40, 40));
    p.drawText(QPointF(origin.x(), origin.y() - 7), text);
}

// The position is not in annotations_, so Visible() and hit testing do not know it. The dot is
// painted largest circle first: halo, white rim, core.
void MapWidget::DrawUserLocation(QPainter& p) const {
    if (!showsUserLocation_ || !userLocation_->Known()) return;
    if (userView_ && userView_->Image()) {
        p.drawImage(PictureRect(*userLocation_, userView_.get()), userView_->Image()->Native());
        return;
    }
    const QPointF at = ToQt(projection_.PointFor(userLocation_->Coordinate()));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(kUserDot.red(), kUserDot.green(), kUserDot.blue(), 50));
    p.drawEllipse(at, 22, 22);
    p.setBrush(Qt::white);
    p.drawEllipse(at, 9, 9);
    p.setBrush(kUserDot);
    p.drawEllipse(at, 6.5, 6.5);
}

void MapWidget::resizeEvent(QResizeEvent*) {
    projection_.SetSize(width(), height());
    if (pendingRegion_ && width() > 0 && height() > 0) {
        projection_.Fit(*pendingRegion_);
        pendingRegion_.reset();
    }
    // Opening again fills and places the callout for the new size; ViewChanged then finds its tip
    // unchanged unless the callout was not opened.
    if (callout_ && !callout_->isHidden()) OpenCallout();
    ViewChanged();
}

void MapWidget::showEvent(QShowEvent*) {
    if (showsUserLocation_) StartLocating();
}

// showsUserLocation_ stays set, so the next showEvent starts the updates again.
void MapWidget::hideEvent(QHideEvent*) { StopLocating(); }

void MapWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    dragging_ = false;
    pressAt_ = lastAt_ = event->position().toPoint();
}

void MapWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) return;
    Projection();
    const QPoint at = event->position().toPoint();
    // Small movements still count as a tap. lastAt_ stays at the press meanwhile, so the first pan
    // makes up the whole distance and the map does not trail the pointer. Once dragging, coming
    // back near the press does not make it a tap again.
    if (!dragging_ && (at - pressAt_).manhattanLength() < kTapSlop) return;
    dragging_ = movedByUser_ = true;
    projection_.Pan(at.x() - lastAt_.x(), at.y() - lastAt_.y());
    lastAt_ = at;
    ViewChanged();
}

void MapWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_ || event->button() != Qt::LeftButton) return;
    pressed_ = false;
    if (!dragging_) Tapped(event->position());
    dragging_ = false;
}

// Qt sends this event in place of the second press, so pressed_ stays false and the release that
// follows is not taken for a tap.
void MapWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    Projection();
    projection_.ZoomAbout(1, FromQt(event->position()));
    movedByUser_ = true;
    ViewChanged();
}

void MapWidget::wheelEvent(QWheelEvent* event) {
    Projection();
    // Qt reports 120 for one notch of a usual wheel; finer devices send less, so 30 zooms by a
    // quarter of a notch.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) return;
    projection_.ZoomAbout(notches * kWheelZoom, FromQt(event->position()));
    movedByUser_ = true;
    ViewChanged();
    event->accept();
}

}  // namespace platform::ui
