#pragma once

#include "core/catalogue/BirdCollection.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/ui/storyboard/ActionBinding.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/IndexPath.h"
#include "platform/ui/storyboard/OutletBinding.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/views/View.h"
#include "platform/ui/ViewController.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace screens {

// The catalogue screen: every bird of the catalogue with its thumbnail and a
// button that plays its song, narrowed by a panel of six colour buttons.
// Selecting a row opens that bird's page.
class BirdsViewController : public platform::ui::ViewController {
public:
    static constexpr const char* kClassName = "BirdsViewController";
    static constexpr const char* kScreenName = "Bird index";

    // The filter toggle's moves, in points and seconds.
    static constexpr double kListShift = 22;
    static constexpr double kListShrink = 45;
    static constexpr double kListSeconds = 0.3;
    static constexpr double kPanelShift = 50;
    static constexpr double kPanelSeconds = 0.4;

    static constexpr const char* kToggleLogStart = "Colour filter: list centre y ";
    static constexpr const char* kToggleLogMiddle = ", direction ";
    static constexpr const char* kToggleLogEnd = ".";
    static constexpr const char* kColourLineStart = "Colour ";
    static constexpr const char* kColourLineMiddle = " was selected: ";
    // Shown on a selected colour button.
    static constexpr const char* kSelectedMark = "✓";

    BirdsViewController() = default;
    ~BirdsViewController() override;

    void ViewDidLoad() override;
    void ViewDidAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;

    // Actions.
    void ButtonViewFilterAction(QObject* sender);
    void backButtonAction(QObject* sender);
    void ButtonColor1Action(QObject* sender);
    void ButtonColor2Action(QObject* sender);
    void ButtonColor3Action(QObject* sender);
    void ButtonColor4Action(QObject* sender);
    void ButtonColor5Action(QObject* sender);
    void ButtonColor6Action(QObject* sender);

    // Opens the bird page of the row (called by the list's source).
    void ShowBirdDetail(const platform::ui::IndexPath& indexPath);
    // Selects or unselects a colour and lists the birds of the selected colours.
    void ToggleColor(platform::ui::Button& button, const std::string& colour);
    void ResetColorFilter();

    // Outlets, wired by the storyboard when the view loads. The rows and
    // reloads go to AllBirdsTableView, the filter toggle moves TableViewBirdList:
    // both are the one list of the layout.
    std::unique_ptr<platform::ui::TableView> AllBirdsTableView;
    std::unique_ptr<platform::ui::Button> backButton;
    std::unique_ptr<platform::ui::Button> buttonColor1Outlet;
    std::unique_ptr<platform::ui::Button> buttonColor2Outlet;
    std::unique_ptr<platform::ui::Button> buttonColor3Outlet;
    std::unique_ptr<platform::ui::Button> buttonColor4Outlet;
    std::unique_ptr<platform::ui::Button> buttonColor5Outlet;
    std::unique_ptr<platform::ui::Button> buttonColor6Outlet;
    std::unique_ptr<platform::ui::TableView> TableViewBirdList;
    std::unique_ptr<platform::ui::View> ViewFilter;

    // The player the rows start, shared by all of them, and the play button of
    // the row that started it (a wrapper of its own: the row may be reused or gone).
    std::shared_ptr<platform::audio::AudioPlayer> Player;
    std::unique_ptr<platform::ui::Button> PlayingButton;

    const std::vector<std::string>& SelectedColours() const { return selectedColours_; }
    bool FilterClosed() const { return filterClosed_; }
    const core::BirdCollection& Catalogue() const { return catalogue_; }

    // Stops the sound the rows started and enables the button that started it.
    void StopPlaying();

    void ReleaseDesignerOutlets();

    static std::vector<platform::ui::OutletBinding> OutletTable();
    static std::vector<platform::ui::ActionBinding> ActionTable();

private:
    // Lists `birds` in the table and reloads it.
    void ShowBirds(std::shared_ptr<const core::BirdList> birds);
    void ReloadList();
    std::shared_ptr<const core::BirdList> EveryBird() const;
    std::array<platform::ui::Button*, 6> ColourButtons() const;

    core::BirdCollection catalogue_;
    std::vector<std::string> selectedColours_;
    bool filterClosed_ = true;
    platform::ui::Rect listFrame_;  // TableViewBirdList's frame, exact
};

}  // namespace screens
