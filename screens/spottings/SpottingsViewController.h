#pragma once

#include "core/spottings/Spotting.h"
#include "core/spottings/SpottingList.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/storyboard/ActionBinding.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/map/MapView.h"
#include "platform/ui/storyboard/OutletBinding.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::audio {
class AudioPlayer;
}

namespace screens {

class BirdMapDelegate;

// The user's spottings, as a list or as pins on a map; two buttons switch
// between them. From here the user adds a spotting, opens one (its row, or
// its pin's callout), plays a spotting's recording and deletes a spotting by
// swiping its row. The screen keeps no spotting data of its own: it shows the
// spotting manager's list, taken again on every appearance.
class SpottingsViewController : public platform::ui::ViewController {
public:
    static constexpr const char* kClassName = "SpottingsViewController";
    static constexpr const char* kScreenName = "Spotting list";
    // Segues to the single-spotting screen: the add button's and a row's, and the map callout's.
    static constexpr const char* kOpenSpottingSegue = "ShowSpotting";
    static constexpr const char* kMapSegue = "ShowSpottingFromMap";
    // The bird key of a spotting the user adds: none the catalogue knows, until
    // the user picks the bird.
    static constexpr const char* kNewSpottingBirdKey = "unknown";
    // The map opens on this many metres from north to south and east to west
    // round the user's position; before the first position fix it shows the
    // spottings' places with a margin of this share of their spread on each side.
    static constexpr double kRegionMeters = 10000;
    static constexpr double kExtentMargin = 0.1;
    static constexpr const char* kPlayLog = "Spotting list: play";
    static constexpr const char* kPinLog = "Spotting list: pin for ";
    static constexpr const char* kPinsFailedLog = "Spotting list: pins could not all be made: ";
    static constexpr const char* kMissingScreenLog = "Spotting list: screen missing for segue ";

    SpottingsViewController() = default;
    ~SpottingsViewController() override;

    void ViewDidLoad() override;
    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;
    void PrepareForSegue(platform::ui::Segue& segue, QObject* sender) override;

    // Actions.
    void btnBackAction(QObject* sender);
    void btnPlayBirdSound(QObject* sender);
    void btnAddSpottingAction(QObject* sender);
    void btnListeViewAction(QObject* sender);
    void btnMapViewAction(QObject* sender);

    // Takes every pin off the map and makes them again from the spotting list.
    void RefreshAnnotations();
    void AddSpottingAnnotations();
    // Performs one of the segues to the single-spotting screen; while that
    // screen is missing from the storyboard, logs it and stays.
    void PerformOpeningSegue(const std::string& identifier);

    std::shared_ptr<platform::audio::AudioPlayer> Player;
    // The play button of the row that started the last playback.
    std::unique_ptr<platform::ui::Button> PlayingButton;
    // The spotting manager's own list object.
    std::shared_ptr<core::SpottingList> Spottings;
    std::shared_ptr<core::Spotting> NewSpotting;
    std::shared_ptr<core::Spotting> ChosenSpotting;
    std::shared_ptr<BirdMapDelegate> MapDelegate;

    // Outlets, wired by the storyboard when the view loads.
    std::unique_ptr<platform::ui::Button> ButtonList;
    std::unique_ptr<platform::ui::Button> ButtonMap;
    std::unique_ptr<platform::ui::MapView> SpottingsMapView;
    std::unique_ptr<platform::ui::TableView> SpottingsTableView;

    void ReleaseDesignerOutlets();

    static std::vector<platform::ui::OutletBinding> OutletTable();
    static std::vector<platform::ui::ActionBinding> ActionTable();

private:
    // The region round the pinned spottings; none when no spotting has a place.
    static std::optional<platform::ui::MapRegion> SpottingsRegion();
    void ShowRegionAround(platform::location::Coordinate center);

    platform::NotificationCenter::ObserverToken positionObserver_ = 0;
};

}  // namespace screens
