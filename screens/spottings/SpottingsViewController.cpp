/*
 * Shows the spottings as a list and as pins on a map, and leads on to the screen for a single one.
 * ViewDidLoad picks the map's first region, while ViewWillAppear renews the table source and the
 * pins each time, so changes made on another screen show on return. Rows and pins both come from
 * the spotting manager's list. PrepareForSegue hands the next screen its spotting, taken from
 * NewSpotting, the selected row or ChosenSpotting. The list rows play their recordings on this
 * screen's Player.
 */
#include "screens/spottings/SpottingsViewController.h"

#include "core/analytics/AnalyticsTracker.h"
#include "core/location/LocationService.h"
#include "core/spottings/SpottingManager.h"
#include "core/support/AppStatics.h"
#include "core/support/Logger.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/dispatch/MainThread.h"
#include "platform/ui/map/MapRegion.h"
#include "platform/ui/storyboard/Segue.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "screens/spottings/BirdMapDelegate.h"
#include "screens/spottings/BirdSpottingAnnotation.h"
#include "screens/spottings/MySpottingViewController.h"
#include "screens/spottings/SpottingTableViewSource.h"

#include <QPointer>

#include <algorithm>
#include <exception>
#include <limits>

namespace screens {

using platform::ui::Action;
using platform::ui::Outlet;

SpottingsViewController::~SpottingsViewController() {
    // The observer goes first, so that no new position is reported to a screen being torn down.
    platform::NotificationCenter::Default().RemoveObserver(positionObserver_);
    if (Player) Player->Stop();
    ReleaseDesignerOutlets();
}

void SpottingsViewController::ViewDidLoad() {
    // The map starts hidden, which is the state btnMapViewAction checks for before it switches.
    SpottingsMapView->SetHidden(true);
    const auto position = core::AppStatics::Position();
    // Latitude and longitude both 0 stand for no position yet. One value other than 0 is enough:
    // latitude 0 with longitude 30 counts as located.
    const bool located = position.latitude != 0 || position.longitude != 0;
    // A known position wins. Without one the map covers the spottings, and with no located
    // spotting either it is centred on 0, 0 until a fix arrives.
    const auto spotted = located ? std::nullopt : SpottingsRegion();
    if (spotted)
        SpottingsMapView->SetRegion(*spotted, false);
    else
        ShowRegionAround(position);
    if (!located) {
        // The first fix moves the map there, unless the user has moved it meanwhile.
        positionObserver_ = platform::NotificationCenter::Default().AddObserver(
            core::LocationService::kPositionAcceptedNotification,
            [screen = QPointer<SpottingsViewController>(this)](const std::string&) {
                // Widgets may be touched only on the main thread, so the map is moved there,
                // whichever thread the notification comes on.
                platform::dispatch::MainThread::Post(QPointer<const QObject>(screen.data()), [screen] {
                    // One fix is enough: the observer removes itself, so later positions do not
                    // move the map again. The id is cleared so that the destructor does not pass
                    // on a used one.
                    platform::NotificationCenter::Default().RemoveObserver(screen->positionObserver_);
                    screen->positionObserver_ = 0;
                    if (!screen->SpottingsMapView->MovedByUser()) screen->ShowRegionAround(core::AppStatics::Position());
                });
            });
    }
    MapDelegate = std::make_shared<BirdMapDelegate>(this);
    SpottingsMapView->SetDelegate(MapDelegate);
}

void SpottingsViewController::ShowRegionAround(platform::location::Coordinate center) {
    SpottingsMapView->SetCenterCoordinate(center, false);
    // The distances are turned into degree spans around the same centre, so the map shows a fixed
    // stretch of ground and not a fixed number of degrees.
    SpottingsMapView->SetRegion(platform::ui::MapRegion::FromDistances(center, kRegionMeters, kRegionMeters), false);
}

std::optional<platform::ui::MapRegion> SpottingsViewController::SpottingsRegion() {
    constexpr double kNone = std::numeric_limits<double>::infinity();
    // The bounds start inside out, so the first located spotting replaces all four, whatever its
    // coordinates.
    double south = kNone, north = -kNone, west = kNone, east = -kNone;
    for (const auto& spotting : core::SpottingManager::Instance().Spottings()->Items()) {
        // A spotting without a location would otherwise stretch the region to coordinates that
        // mean nothing.
        if (!spotting->HasLocation()) continue;
        south = std::min(south, spotting->Latitude());
        north = std::max(north, spotting->Latitude());
        west = std::min(west, spotting->Longitude());
        east = std::max(east, spotting->Longitude());
    }
    // True only when no spotting had a location, since the bounds are then still infinite. A
    // single spotting gives south equal to north and goes on.
    if (south > north) return std::nullopt;
    const platform::location::Coordinate center{(south + north) / 2, (west + east) / 2};
    // A lone spotting, or close ones, still get the usual ten kilometres.
    const auto least = platform::ui::MapRegion::FromDistances(center, kRegionMeters, kRegionMeters);
    // The margin is added on both sides, hence the factor two: were it 0.1, a span of 2 degrees
    // would grow to 2.4.
    const double grow = 1 + 2 * kExtentMargin;
    // Each axis takes its own minimum. Spottings due north of one another have a longitude span of
    // 0 and still get the usual width.
    return platform::ui::MapRegion{center, std::max((north - south) * grow, least.LatitudeDelta),
                                   std::max((east - west) * grow, least.LongitudeDelta)};
}

void SpottingsViewController::ViewWillAppear(bool) {
    // The screen and the table source share one list, so the selected row number means the same
    // spotting in PrepareForSegue as in the table.
    Spottings = core::SpottingManager::Instance().Spottings();
    SpottingsTableView->SetSource(std::make_shared<SpottingTableViewSource>(this, Spottings));
    RefreshAnnotations();
}

void SpottingsViewController::ViewDidAppear(bool) {
    core::AnalyticsTracker::TrackScreen(kScreenName);
    // PrepareForSegue prefers NewSpotting to the selected row, so one left over from an earlier
    // visit would open in place of the row tapped next.
    NewSpotting.reset();
}

void SpottingsViewController::ViewWillDisappear(bool) {
    // The sound must not go on behind another screen. The button of the row that played is enabled
    // here, as the row is still listed on return.
    if (Player && Player->IsPlaying()) {
        if (PlayingButton) PlayingButton->SetEnabled(true);
        Player->Stop();
    }
    if (const auto selected = SpottingsTableView->IndexPathForSelectedRow())
        SpottingsTableView->DeselectRow(*selected);
}

void SpottingsViewController::PrepareForSegue(platform::ui::Segue& segue, QObject*) {
    if (segue.Identifier() == kOpenSpottingSegue) {
        auto& destination = segue.DestinationAs<MySpottingViewController>();
        const auto selected = SpottingsTableView->IndexPathForSelectedRow();
        // A spotting just added comes before the selected row. The row is checked against the
        // list's size, and if neither applies the destination is given no spotting.
        if (NewSpotting)
            destination.SetCurrentSpotting(NewSpotting);
        else if (selected && Spottings && selected->Row < static_cast<int>(Spottings->Items().size()))
            destination.SetCurrentSpotting(Spottings->Items()[static_cast<std::size_t>(selected->Row)]);
        // Deselected only now, because the selection was needed above to find the spotting.
        if (selected) SpottingsTableView->DeselectRow(*selected);
    } else if (segue.Identifier() == kMapSegue) {
        // ChosenSpotting is passed on as it stands, so it must be set before this segue is
        // performed.
        segue.DestinationAs<MySpottingViewController>().SetCurrentSpotting(ChosenSpotting);
    }
}

void SpottingsViewController::PerformOpeningSegue(const std::string& identifier) {
    const auto* scene = Storyboard() ? Storyboard()->FindScene(SceneIdentifier()) : nullptr;
    // A missing storyboard, scene or segue is logged and the user stays here; PerformSegue runs
    // only for a segue the scene has.
    if (!scene || !scene->FindSegue(identifier)) {
        core::Logger::Log(kMissingScreenLog + identifier);
        return;
    }
    PerformSegue(identifier, this);
}

void SpottingsViewController::btnBackAction(QObject*) { DismissViewController(true); }

void SpottingsViewController::btnPlayBirdSound(QObject*) { core::Logger::Log(kPlayLog); }

void SpottingsViewController::btnAddSpottingAction(QObject*) {
    // Listed once it is saved: a spotting left blank never shows as a row.
    NewSpotting = std::make_shared<core::Spotting>(std::string(), std::string(), std::string(kNewSpottingBirdKey),
                                                   std::nullopt);
    // NewSpotting must be set before this call, since PrepareForSegue reads it on the way to the
    // next screen.
    PerformOpeningSegue(kOpenSpottingSegue);
}

void SpottingsViewController::btnListeViewAction(QObject*) {
    // A tap while the list is already showing returns before the event is tracked, so only real
    // switches are counted.
    if (!SpottingsTableView->Hidden()) return;
    core::AnalyticsTracker::TrackFixedEvent10();
    SpottingsMapView->SetHidden(true);
    SpottingsTableView->SetHidden(false);
    ButtonList->SetSelected(true);
    ButtonMap->SetSelected(false);
}

void SpottingsViewController::btnMapViewAction(QObject*) {
    // The same guard as for the list: no event and no change while the map is showing.
    if (!SpottingsMapView->Hidden()) return;
    core::AnalyticsTracker::TrackFixedEvent11();
    SpottingsTableView->SetHidden(true);
    SpottingsMapView->SetHidden(false);
    ButtonList->SetSelected(false);
    ButtonMap->SetSelected(true);
}

void SpottingsViewController::RefreshAnnotations() {
    const auto pins = SpottingsMapView->Annotations();
    // All old pins go before new ones are added, as AddSpottingAnnotations does not check for
    // duplicates.
    if (!pins.empty()) SpottingsMapView->RemoveAnnotations(pins);
    AddSpottingAnnotations();
}

void SpottingsViewController::AddSpottingAnnotations() {
    // One try surrounds the whole loop, so an exception ends it: pins added up to then stay and
    // the remaining spottings get none.
    try {
        for (const auto& spotting : core::SpottingManager::Instance().Spottings()->Items()) {
            core::Logger::Log(kPinLog + spotting->BirdKey().value_or("") + " at " +
                              std::to_string(spotting->Latitude()) + ", " + std::to_string(spotting->Longitude()));
            // Every spotting reached is logged, but only one with a location gets a pin.
            if (spotting->HasLocation())
                SpottingsMapView->AddAnnotation(std::make_shared<BirdSpottingAnnotation>(spotting));
        }
    } catch (const std::exception& e) {
        core::Logger::Log(3, kPinsFailedLog + std::string(e.what()));
    }
}

// The other methods use these outlets without a check, so none of them may run after this. The
// destructor therefore calls it last.
void SpottingsViewController::ReleaseDesignerOutlets() {
    ButtonList.reset();
    ButtonMap.reset();
    SpottingsMapView.reset();
    SpottingsTableView.reset();
}

std::vector<platform::ui::OutletBinding> SpottingsViewController::OutletTable() {
    using Self = SpottingsViewController;
    return {
        Outlet("ButtonList", &Self::ButtonList),
        Outlet("ButtonMap", &Self::ButtonMap),
        Outlet("SpottingsMapView", &Self::SpottingsMapView),
        Outlet("SpottingsTableView", &Self::SpottingsTableView),
    };
}

// Actions are bound by name, so each string must agree with the storyboard; renaming a method here
// does not rename it there.
std::vector<platform::ui::ActionBinding> SpottingsViewController::ActionTable() {
    using Self = SpottingsViewController;
    return {
        Action("btnBackAction", &Self::btnBackAction),
        Action("btnPlayBirdSound", &Self::btnPlayBirdSound),
        Action("btnAddSpottingAction", &Self::btnAddSpottingAction),
        Action("btnListeViewAction", &Self::btnListeViewAction),
        Action("btnMapViewAction", &Self::btnMapViewAction),
    };
}

}  // namespace screens
