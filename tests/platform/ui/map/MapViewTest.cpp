/*
 * Checks how a map turns distances into regions and coordinates into points, and how a map view
 * shows pins, callouts and the user's position. The two plain tests work on the region and
 * projection alone. The fixture tests put a MapView over a MapWidget, add annotations, send mouse
 * and wheel events straight to the widget, then compare the delegate's log and the map's state.
 * Points to tap come from the map's own conversion, so they follow the region in force at that
 * moment. Each fixture test calls show() before it looks at pins, labels or position updates.
 */
#include "platform/Platform.h"
#include "platform/graphics/Image.h"
#include "platform/location/LocationProvider.h"
#include "platform/ui/map/CalloutAccessory.h"
#include "platform/ui/views/ImageWidget.h"
#include "platform/ui/map/MapAnnotationView.h"
#include "platform/ui/map/MapCalloutWidget.h"
#include "platform/ui/map/MapProjection.h"
#include "platform/ui/map/MapRegion.h"
#include "platform/ui/map/MapView.h"
#include "platform/ui/map/MapViewDelegate.h"
#include "platform/ui/map/MapWidget.h"
#include "platform/ui/map/UserLocationAnnotation.h"
#include "support/FakeLocationProvider.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace ui = platform::ui;
using platform::location::Coordinate;

// An annotation whose place the test moves.
class Place : public ui::MapAnnotation {
public:
    // The type is written out in full throughout the class because the method Coordinate() takes
    // over the short name in this scope.
    Place(platform::location::Coordinate at, std::string title) : at(at), title(std::move(title)) {}
    // Read from the field at each call, so assigning `at` moves the annotation while the map hears
    // nothing of it.
    platform::location::Coordinate Coordinate() const override { return at; }
    std::optional<std::string> Title() const override { return title; }

    platform::location::Coordinate at;
    std::string title;
};

// Gives every Place a pin picture and a callout with a picture and a
// disclosure button, from reused views where it can; records what it heard.
class RecordingDelegate : public ui::MapViewDelegate {
public:
    // The same identifier makes the views and asks for them back; if the two differed, no view
    // would be found for reuse.
    static constexpr const char* kPinId = "pin";

    // Plain pointers in the order of asking, kept for comparison only. Annotations that get no
    // view from this delegate are listed too.
    std::vector<ui::MapAnnotation*> asked;
    std::vector<std::string> events;
    // Counts new views only. Two annotations shown in turn with a count of 1 therefore prove that
    // a view was reused.
    int madeViews = 0;
    platform::graphics::ImagePtr pin = Picture(20, 40);
    platform::graphics::ImagePtr photo = Picture(90, 90);

    static platform::graphics::ImagePtr Picture(int width, int height) {
        // One colour for width * height pixels, so the 20 by 40 pin takes 800 of them.
        return platform::graphics::Image::FromPixels(
            width, height, std::vector<platform::graphics::Color>(width * height, {200, 40, 40, 255}));
    }

    std::shared_ptr<ui::MapAnnotationView> GetViewForAnnotation(
        ui::MapView& map, const std::shared_ptr<ui::MapAnnotation>& annotation) override {
        // Noted before the type check, because the user location test expects to find the map's
        // own annotation in this list.
        asked.push_back(annotation.get());
        // Null means this delegate has no view to offer, as for the user's position, which is not
        // a Place.
        if (!dynamic_cast<Place*>(annotation.get())) return nullptr;
        // Null when there is no view to reuse. A reused view was made for another annotation and
        // nothing here gives it the new one, so that is left to the map; the reuse test checks it.
        auto view = map.DequeueReusableAnnotationView(kPinId);
        if (!view) {
            ++madeViews;
            view = std::make_shared<ui::MapAnnotationView>(annotation, kPinId);
        }
        // Set on new and reused views alike, so it makes no difference what a view carried before.
        view->SetImage(pin);
        view->SetCanShowCallout(true);
        // The photo is 90 by 90 but is asked for at 45 by 45, so the callout test can tell the
        // requested size from the picture's own.
        view->SetLeftCalloutAccessory(ui::CalloutAccessory::Picture(photo, 45, 45));
        view->SetRightCalloutAccessory(ui::CalloutAccessory::DetailDisclosureButton());
        return view;
    }
    void DidSelectAnnotationView(ui::MapView&, ui::MapAnnotationView& view) override {
        events.push_back("select " + view.Annotation()->Title().value_or(""));
    }
    void DidDeselectAnnotationView(ui::MapView&, ui::MapAnnotationView& view) override {
        events.push_back("deselect " + view.Annotation()->Title().value_or(""));
    }
    void CalloutAccessoryControlTapped(ui::MapView&, ui::MapAnnotationView& view,
                                       const ui::CalloutAccessory& control) override {
        // The first word tells which kind of accessory was reported: a reported tap on the picture
        // would read "picture Harbour" and not pass as "control Harbour".
        events.push_back(std::string(control.IsControl() ? "control " : "picture ") +
                         view.Annotation()->Title().value_or(""));
    }
};

const Coordinate kHarbour{59.9075, 10.7389};

class MapViewTest : public testing::Test {
protected:
    // All members are built before this body runs, so the delegate can be used here although it is
    // declared after the map.
    MapViewTest() {
        // Narrower than high, so for a region that is square on the ground the width decides the
        // scale: 10000 m over 320 points is about 31 m a point.
        widget.resize(320, 400);
        map.SetDelegate(delegate);
        map.SetRegion(ui::MapRegion::FromDistances(kHarbour, 10000, 10000), false);
    }
    // This body runs before the members are destroyed, so the widget and the map still exist
    // during the reset.
    ~MapViewTest() override { platform::Platform::Instance().Reset(); }

    // The caller gets the same object the map was given, to move it or to compare it with what the
    // map returns.
    std::shared_ptr<Place> Add(Coordinate at, const std::string& title) {
        auto place = std::make_shared<Place>(at, title);
        map.AddAnnotation(place);
        return place;
    }

    // Converted at the time of the call: after a pan or zoom the same coordinate gives another
    // point, so keep the result only to compare before and after.
    QPointF At(Coordinate coordinate) const {
        const auto point = map.ConvertCoordinate(coordinate);
        return {point.X, point.Y};
    }
    // A point on the picture of the pin at `coordinate` (pictures are centred on the place).
    QPointF OnPin(Coordinate coordinate) const { return At(coordinate); }

    // `at` is in the target's own coordinates, and `held` is the set of buttons still down after
    // the event, hence none for a release.
    void Mouse(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        // Qt names the button that caused an event; a move has none and shows a drag only through
        // the held buttons.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, target->mapToGlobal(at), button, held, Qt::NoModifier);
        // Delivered before the call returns, so the event can live on the stack and a test can
        // check the outcome at once.
        QApplication::sendEvent(target, &event);
    }
    void Tap(QWidget* target, QPointF at) {
        Mouse(target, QEvent::MouseButtonPress, at, Qt::LeftButton);
        Mouse(target, QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    // Goes in four equal moves, the last of them on `to`, so the release adds no distance. From
    // (100, 100) to (160, 140) the moves land on (115, 110), (130, 120), (145, 130) and (160,
    // 140).
    void Drag(QPointF from, QPointF to) {
        Mouse(&widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step)
            Mouse(&widget, QEvent::MouseMove, from + (to - from) * step / 4.0, Qt::LeftButton);
        Mouse(&widget, QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    // The shown callout's part of that name, or null.
    template <class Widget>
    Widget* CalloutPart(const char* name) {
        // A hidden callout may still be a child of the widget, so finding it is not enough to say
        // that it is shown.
        auto* callout = widget.findChild<ui::MapCalloutWidget*>(ui::MapCalloutWidget::kObjectName);
        if (!callout || callout->isHidden()) return nullptr;
        // Looks through all parts of that name, since a hidden one may come before the one on
        // show.
        for (auto* part : callout->findChildren<Widget*>(name))
            if (!part->isHidden()) return part;
        return nullptr;
    }

    // Declared before the map, which is given its address: the widget is built first and destroyed
    // last.
    ui::MapWidget widget;
    ui::MapView map{&widget};
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST(MapRegionTest, ARegionFromDistancesSpansThoseMetresAndTheMapShowsAllOfIt) {
    struct Case {
        Coordinate center;
        double latitudeDelta;
        double longitudeDelta;
    };
    // 10 km is 0.0898 degrees of latitude; a degree of longitude shrinks with the cosine of the latitude.
    for (const Case& c : {Case{{0, 0}, 0.08983, 0.08983}, Case{{60, 10}, 0.08983, 0.17966},
                          Case{{-33.86, 151.21}, 0.08983, 0.10815}}) {
        const auto region = ui::MapRegion::FromDistances(c.center, 10000, 10000);
        EXPECT_EQ(region.Center, c.center);
        EXPECT_NEAR(region.LatitudeDelta, c.latitudeDelta, 1e-4);
        // At 60 degrees the cosine is one half, so the 0.08983 degrees of the equator double to
        // 0.17966.
        EXPECT_NEAR(region.LongitudeDelta, c.longitudeDelta, 1e-4);

        // Starts at the zero coordinate and zoom 1, so both centre and scale seen below must come
        // from Fit.
        ui::MapProjection projection({}, 1, 320, 400);
        projection.Fit(region);
        const auto shown = projection.Region();
        EXPECT_NEAR(shown.Center.latitude, c.center.latitude, 1e-9);
        EXPECT_NEAR(shown.Center.longitude, c.center.longitude, 1e-9);
        // All of it in view, and the narrower side fills the view.
        EXPECT_GE(shown.LatitudeDelta, region.LatitudeDelta * 0.999);
        EXPECT_GE(shown.LongitudeDelta, region.LongitudeDelta * 0.999);
        // Which side is the tight one depends on the shapes of region and view, so either may
        // match. Without this check a projection zoomed far out would pass the two above.
        EXPECT_TRUE(std::abs(shown.LongitudeDelta / region.LongitudeDelta - 1) < 1e-3 ||
                    std::abs(shown.LatitudeDelta / region.LatitudeDelta - 1) < 1e-3);
    }
}

TEST(MapProjectionTest, PanningFollowsThePointerAndZoomingKeepsTheGroundUnderIt) {
    ui::MapProjection projection(kHarbour, 12, 320, 400);
    // Away from the centre at (160, 200) on purpose: zooming about the centre instead of the
    // anchor would move this ground.
    const ui::Point anchor{80, 300};
    const auto ground = projection.CoordinateAt(anchor);

    projection.ZoomAbout(1.5, anchor);
    // The step is added to the zoom, 12 + 1.5, and does not multiply it.
    EXPECT_NEAR(projection.Zoom(), 13.5, 1e-12);
    EXPECT_NEAR(projection.PointFor(ground).X, anchor.X, 1e-6);
    EXPECT_NEAR(projection.PointFor(ground).Y, anchor.Y, 1e-6);

    projection.Pan(30, -20);
    // Y grows downwards, so the ground goes from (80, 300) to (110, 280), right and up.
    EXPECT_NEAR(projection.PointFor(ground).X, anchor.X + 30, 1e-6);
    EXPECT_NEAR(projection.PointFor(ground).Y, anchor.Y - 20, 1e-6);

    // A kilometre is about as many points as the scale says.
    const ui::Point east = projection.PointFor(
        {kHarbour.latitude, kHarbour.longitude + 1000 / (111319.49 * std::cos(kHarbour.latitude * std::numbers::pi / 180))});
    // At this latitude a degree of longitude is about 55.8 km, so the point lies some 0.0179
    // degrees east. The distance in points times the scale must give the kilometre back to within
    // 5 m.
    EXPECT_NEAR((east.X - projection.PointFor(kHarbour).X) * projection.MetersPerPoint(), 1000, 5);
}

// The fixture sets the region before the map first shows, as a screen does while loading.
TEST_F(MapViewTest, ARegionSetBeforeTheMapShowsIsTheRegionItShows) {
    widget.show();
    const auto wanted = ui::MapRegion::FromDistances(kHarbour, 10000, 10000);
    // The width is the tight side, so the longitude span matches; the height has room for about
    // 12.5 km, so the latitude span may only be larger.
    EXPECT_NEAR(map.Region().LongitudeDelta, wanted.LongitudeDelta, wanted.LongitudeDelta * 1e-3);
    EXPECT_GE(map.Region().LatitudeDelta, wanted.LatitudeDelta);
}

// Wherever the lines fall, also at 0°, 0° before any position is known:
// each degree label is whole inside the map and covers no other.
TEST_F(MapViewTest, TheGraticulesLabelsAreWholeAndApart) {
    widget.show();
    for (const Coordinate origin : {Coordinate{0, 0}, kHarbour}) {
        for (int shift = 0; shift < 20; ++shift) {
            // Unequal steps bring the lines of both directions to many different places in the
            // view; the last, 19, shifts the centre by 0.0437 and 0.0589 degrees.
            const Coordinate centre{origin.latitude + 0.0023 * shift, origin.longitude + 0.0031 * shift};
            map.SetRegion(ui::MapRegion::FromDistances(centre, 10000, 10000), false);
            const auto labels = widget.GraticuleLabels();
            SCOPED_TRACE(std::to_string(centre.latitude) + ", " + std::to_string(centre.longitude));
            // With no labels the loops below would check nothing and pass.
            EXPECT_FALSE(labels.empty());
            for (std::size_t i = 0; i < labels.size(); ++i) {
                EXPECT_TRUE(QRectF(widget.rect()).contains(labels[i].rect)) << labels[i].text.toStdString();
                // Starting after i takes each pair once and never compares a label with itself.
                for (std::size_t j = i + 1; j < labels.size(); ++j)
                    EXPECT_FALSE(labels[i].rect.intersects(labels[j].rect))
                        << labels[i].text.toStdString() << " and " << labels[j].text.toStdString();
            }
        }
    }
}

TEST_F(MapViewTest, OnlyAnnotationsOnScreenHaveViewsAndViewsThatLeaveAreReused) {
    const auto near = Add(kHarbour, "Harbour");
    // A degree of latitude is about 111 km, far outside a view some 12.5 km high.
    const auto far = Add({kHarbour.latitude + 1, kHarbour.longitude}, "North");
    widget.show();

    ASSERT_NE(map.ViewForAnnotation(near), nullptr);
    EXPECT_EQ(map.ViewForAnnotation(far), nullptr);
    // The far annotation was not even asked about: views are requested on coming into view, not on
    // being added.
    EXPECT_EQ(delegate->asked, (std::vector<ui::MapAnnotation*>{near.get()}));

    // Panning north brings the far one in and sends the near one out: its view is reused.
    map.SetCenterCoordinate(far->at, false);
    ASSERT_NE(map.ViewForAnnotation(far), nullptr);
    EXPECT_EQ(map.ViewForAnnotation(near), nullptr);
    // Stays 1 only if the leaving pin's view is given back before the arriving pin asks for one.
    EXPECT_EQ(delegate->madeViews, 1);
    EXPECT_EQ(map.ViewForAnnotation(far)->Annotation(), far);
}

TEST_F(MapViewTest, APinIsDrawnWhereItsAnnotationIsNowWithoutBeingAddedAgain) {
    const auto place = Add(kHarbour, "Harbour");
    widget.show();
    // About 36 points up and 18 left, which takes the 20 by 40 picture clear of the old place, so
    // the two taps below cannot hit the same thing.
    const Coordinate moved{kHarbour.latitude + 0.01, kHarbour.longitude - 0.01};
    place->at = moved;

    const QRectF picture = widget.PictureRect(*place, map.ViewForAnnotation(place));
    EXPECT_EQ(picture.center(), At(moved));
    // The user finds it there, not where it was.
    Tap(&widget, OnPin(kHarbour));
    EXPECT_TRUE(map.SelectedAnnotations().empty());
    Tap(&widget, OnPin(moved));
    EXPECT_EQ(map.SelectedAnnotations(), (std::vector<std::shared_ptr<ui::MapAnnotation>>{place}));
}

TEST_F(MapViewTest, TappingAPinOpensItsCalloutAndOnlyTheButtonIsAControl) {
    const auto harbour = Add(kHarbour, "Harbour");
    // About 53 points below the harbour and 18 to the right, so the two pictures do not overlap
    // and a tap hits one pin.
    const auto island = Add({kHarbour.latitude - 0.015, kHarbour.longitude + 0.01}, "Island");
    widget.show();

    Tap(&widget, OnPin(kHarbour));
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"select Harbour"}));
    auto* title = CalloutPart<QLabel>(ui::MapCalloutWidget::kTitleName);
    auto* picture = CalloutPart<ui::ImageWidget>(ui::MapCalloutWidget::kLeftAccessoryName);
    auto* button = CalloutPart<QAbstractButton>(ui::MapCalloutWidget::kRightAccessoryName);
    // Stops here on a missing part, since all three are used below.
    ASSERT_TRUE(title && picture && button);
    EXPECT_EQ(title->text(), "Harbour");
    EXPECT_EQ(picture->size(), QSize(45, 45));

    // Qt passes a press that a widget ignores on to its parents, so the unchanged list also shows
    // that the map did not take this for a tap on empty ground, which would log a deselect.
    Tap(picture, {20, 20});
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"select Harbour"}));
    button->click();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"select Harbour", "control Harbour"}));

    // Another pin takes the selection; the empty map clears it.
    Tap(&widget, OnPin(island->at));
    // Far from both pins, which lie near (160, 200) and (178, 253).
    Tap(&widget, {300, 20});
    // The order counts: the old pin is deselected before the new one is selected.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"select Harbour", "control Harbour", "deselect Harbour",
                                                          "select Island", "deselect Island"}));
    EXPECT_EQ(CalloutPart<QLabel>(ui::MapCalloutWidget::kTitleName), nullptr);
    EXPECT_TRUE(map.SelectedAnnotations().empty());
    (void)harbour;
}

TEST_F(MapViewTest, DraggingPansAndTheWheelZoomsAboutThePointer) {
    const auto place = Add(kHarbour, "Harbour");
    widget.show();
    const QPointF before = At(kHarbour);
    EXPECT_FALSE(map.MovedByUser());

    Drag({100, 100}, {160, 140});
    EXPECT_NEAR(At(kHarbour).x(), before.x() + 60, 0.5);
    EXPECT_NEAR(At(kHarbour).y(), before.y() + 40, 0.5);
    EXPECT_TRUE(delegate->events.empty());  // a drag is no tap
    EXPECT_TRUE(map.MovedByUser());
    // Moves the map to where it already is. The place does not change, but the move now counts as
    // made by code, which clears the flag before the wheel is tried.
    map.SetCenterCoordinate(map.CenterCoordinate(), false);
    EXPECT_FALSE(map.MovedByUser()) << "moved by code since";

    // Not the centre of the view, so a zoom about the centre would fail the last two checks.
    const QPointF pointer(200, 250);
    const auto ground = map.ConvertPoint({pointer.x(), pointer.y()});
    const double span = map.Region().LongitudeDelta;
    // 240 is two notches of an ordinary wheel at 120 each, and should halve the span.
    QWheelEvent wheel(pointer, widget.mapToGlobal(pointer), {}, {0, 240}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &wheel);
    EXPECT_NEAR(map.Region().LongitudeDelta, span / 2, span * 1e-6);
    EXPECT_TRUE(map.MovedByUser());
    EXPECT_NEAR(At(ground).x(), pointer.x(), 1e-6);
    EXPECT_NEAR(At(ground).y(), pointer.y(), 1e-6);
    (void)place;
}

TEST_F(MapViewTest, TheMapShowsTheUsersPositionItselfWhileItIsShown) {
    auto provider = std::make_shared<testing_support::FakeLocationProvider>();
    platform::Platform::Instance().Install<platform::location::LocationProvider>(provider);
    // Asked for while the widget is still hidden, so the request must be remembered until the map
    // shows.
    map.SetShowsUserLocation(true);
    EXPECT_TRUE(provider->Managers().empty());  // not before the map shows

    widget.show();
    // Stops the test if there is none, because front() needs a manager to return.
    ASSERT_EQ(provider->Managers().size(), 1u);
    auto manager = provider->Managers().front();
    EXPECT_TRUE(manager->IsUpdating());
    manager->Feed({testing_support::FakeLocationManager::Fix(59.91, 10.75, 10)});
    ASSERT_TRUE(map.UserLocation()->Known());
    EXPECT_EQ(map.UserLocation()->Coordinate(), (Coordinate{59.91, 10.75}));

    // The delegate is asked, gives nothing, and the position is no bird pin.
    widget.grab();
    EXPECT_EQ(delegate->asked, (std::vector<ui::MapAnnotation*>{map.UserLocation().get()}));
    // Lists what was added through AddAnnotation; the user's position must stay out of it although
    // the map shows it.
    EXPECT_TRUE(map.Annotations().empty());

    widget.hide();
    // Showing the user's position is still switched on here; hiding the widget alone has to stop
    // the updates.
    EXPECT_FALSE(manager->IsUpdating());
}

}  // namespace
