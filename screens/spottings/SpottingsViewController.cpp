#include "screens/spottings/SpottingsViewController.h"

#include "core/analytics/AnalyticsTracker.h"
#include "core/spottings/SpottingManager.h"
#include "core/support/AppStatics.h"
#include "core/support/Logger.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/ui/MapRegion.h"
#include "platform/ui/Segue.h"
#include "platform/ui/Storyboard.h"
#include "screens/spottings/BirdMapDelegate.h"
#include "screens/spottings/BirdSpottingAnnotation.h"
#include "screens/spottings/MySpottingViewController.h"
#include "screens/spottings/SpottingTableViewSource.h"

#include <exception>

namespace screens {

using platform::ui::Action;
using platform::ui::Outlet;

SpottingsViewController::~SpottingsViewController() {
    if (Player) Player->Stop();
    ReleaseDesignerOutlets();
}

void SpottingsViewController::ViewDidLoad() {
    SpottingsMapView->SetHidden(true);
    // Where the user was when the screen first loaded; later fixes do not move the map.
    const platform::location::Coordinate center{core::AppStatics::Latitude(), core::AppStatics::Longitude()};
    const auto region = platform::ui::MapRegion::FromDistances(center, kRegionMeters, kRegionMeters);
    SpottingsMapView->SetCenterCoordinate(center, false);
    SpottingsMapView->SetRegion(region, false);
    MapDelegate = std::make_shared<BirdMapDelegate>(this);
    SpottingsMapView->SetDelegate(MapDelegate);
}

void SpottingsViewController::ViewWillAppear(bool) {
    Spottings = core::SpottingManager::Instance().Spottings();
    SpottingsTableView->SetSource(std::make_shared<SpottingTableViewSource>(this, Spottings));
    RefreshAnnotations();
}

void SpottingsViewController::ViewDidAppear(bool) {
    core::AnalyticsTracker::TrackScreen(kScreenName);
    NewSpotting.reset();
}

void SpottingsViewController::ViewWillDisappear(bool) {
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
        if (NewSpotting)
            destination.SetCurrentSpotting(NewSpotting);
        else if (selected && Spottings && selected->Row < static_cast<int>(Spottings->Items().size()))
            destination.SetCurrentSpotting(Spottings->Items()[static_cast<std::size_t>(selected->Row)]);
        if (selected) SpottingsTableView->DeselectRow(*selected);
    } else if (segue.Identifier() == kMapSegue) {
        segue.DestinationAs<MySpottingViewController>().SetCurrentSpotting(ChosenSpotting);
    }
}

void SpottingsViewController::PerformOpeningSegue(const std::string& identifier) {
    const auto* scene = Storyboard() ? Storyboard()->FindScene(SceneIdentifier()) : nullptr;
    if (!scene || !scene->FindSegue(identifier)) {
        core::Logger::Log(kMissingScreenLog + identifier);
        return;
    }
    PerformSegue(identifier, this);
}

void SpottingsViewController::btnBackAction(QObject*) { DismissViewController(true); }

void SpottingsViewController::btnPlayBirdSound(QObject*) { core::Logger::Log(kPlayLog); }

void SpottingsViewController::btnAddSpottingAction(QObject*) {
    NewSpotting = std::make_shared<core::Spotting>(std::string(), std::string(), std::string(kNewSpottingBirdKey),
                                                   std::nullopt);
    core::SpottingManager::Instance().AddToList(NewSpotting);
    PerformOpeningSegue(kOpenSpottingSegue);
}

void SpottingsViewController::btnListeViewAction(QObject*) {
    if (!SpottingsTableView->Hidden()) return;
    core::AnalyticsTracker::TrackFixedEvent10();
    SpottingsMapView->SetHidden(true);
    SpottingsTableView->SetHidden(false);
    ButtonList->SetSelected(true);
    ButtonMap->SetSelected(false);
}

void SpottingsViewController::btnMapViewAction(QObject*) {
    if (!SpottingsMapView->Hidden()) return;
    core::AnalyticsTracker::TrackFixedEvent11();
    SpottingsTableView->SetHidden(true);
    SpottingsMapView->SetHidden(false);
    ButtonList->SetSelected(false);
    ButtonMap->SetSelected(true);
}

void SpottingsViewController::RefreshAnnotations() {
    const auto pins = SpottingsMapView->Annotations();
    if (!pins.empty()) SpottingsMapView->RemoveAnnotations(pins);
    AddSpottingAnnotations();
}

void SpottingsViewController::AddSpottingAnnotations() {
    try {
        for (const auto& spotting : core::SpottingManager::Instance().Spottings()->Items()) {
            core::Logger::Log(kPinLog + spotting->BirdKey().value_or("") + " at " +
                              std::to_string(spotting->Latitude()) + ", " + std::to_string(spotting->Longitude()));
            if (spotting->HasLocation())
                SpottingsMapView->AddAnnotation(std::make_shared<BirdSpottingAnnotation>(spotting));
        }
    } catch (const std::exception& e) {
        core::Logger::Log(3, kPinsFailedLog + std::string(e.what()));
    }
}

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
