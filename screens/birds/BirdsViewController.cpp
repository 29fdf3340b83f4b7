/*
 * Runs the catalogue screen around three pieces of state: the chosen colours, the open or closed
 * flag of the filter panel and the exact frame of the list. Colour buttons go through ToggleColor,
 * which filters the catalogue again and passes the result to ShowBirds; that installs a new row
 * source and posts a reload. Closing the panel drops the colours and brings back the full list. A
 * tapped row arrives at ShowBirdDetail, which resolves its index with the same colours.
 * ViewDidLoad has to run before any of this, since it fills the catalogue and records the frame.
 */
#include "screens/birds/BirdsViewController.h"

#include "core/analytics/AnalyticsTracker.h"
#include "core/catalogue/BirdColours.h"
#include "core/support/AppStatics.h"
#include "core/support/CompositeFormat.h"
#include "core/support/Logger.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/audio/AudioSession.h"
#include "platform/dispatch/MainThread.h"
#include "platform/ui/views/AnimationCurve.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "platform/ui/views/ViewAnimation.h"
#include "screens/birds/ArchiveSingleBirdViewController.h"
#include "screens/birds/BirdsTableViewSource.h"

#include <algorithm>
#include <stdexcept>

namespace screens {

using platform::ui::Action;
using platform::ui::Outlet;
using platform::ui::ViewAnimation;

BirdsViewController::~BirdsViewController() {
    if (Player) {
        // The handler is emptied before the stop, so a finish reported during or after it finds
        // nothing to call. Player is shared and may outlive the screen.
        Player->SetFinishedHandler({});
        Player->Stop();
    }
    ReleaseDesignerOutlets();
}

void BirdsViewController::ViewDidLoad() {
    ViewController::ViewDidLoad();
    platform::Platform::Instance().Get<platform::audio::AudioSession>()->SetCategory(
        platform::audio::AudioSession::Category::MediaPlayback);
    // Launch sets the catalogue; without it the screen lists nothing.
    if (auto catalogue = core::AppStatics::Catalogue()) catalogue_ = *catalogue;
    // EveryBird reads catalogue_, so the source can only be built once the catalogue has been
    // copied in.
    AllBirdsTableView->SetSource(std::make_shared<BirdsTableViewSource>(EveryBird(), this));
    selectedColours_.clear();
    ViewFilter->SetUserInteractionEnabled(false);
    // Read once while the panel is closed, in step with filterClosed_ starting as true. Later
    // toggles work from this copy and do not read the frame back from the view.
    listFrame_ = TableViewBirdList->Frame();
    for (platform::ui::Button* button : ColourButtons())
        button->SetTitle(kSelectedMark, platform::ui::ControlState::Selected);
}

void BirdsViewController::ViewDidAppear(bool animated) {
    ViewController::ViewDidAppear(animated);
    core::AnalyticsTracker::TrackScreen(kScreenName);
}

void BirdsViewController::ViewWillDisappear(bool animated) {
    ViewController::ViewWillDisappear(animated);
    StopPlaying();
    if (const auto selected = AllBirdsTableView->IndexPathForSelectedRow())
        AllBirdsTableView->DeselectRow(*selected);
}

void BirdsViewController::StopPlaying() {
    // With no player yet, or one that is already silent, nothing changes, the button's state
    // included.
    if (!Player || !Player->IsPlaying()) return;
    if (PlayingButton) PlayingButton->SetEnabled(true);
    Player->Stop();
}

void BirdsViewController::ButtonViewFilterAction(QObject*) {
    // 1 opens and -1 closes. It is read before filterClosed_ flips below and multiplies every
    // move, so that closing undoes opening.
    const double direction = filterClosed_ ? 1 : -1;
    if (filterClosed_) {
        // The panel takes touches only while it is open.
        ViewFilter->SetUserInteractionEnabled(true);
    } else {
        ViewFilter->SetUserInteractionEnabled(false);
        // ResetColorFilter leaves the list alone, so the full list has to be shown separately to
        // match the cleared buttons.
        ResetColorFilter();
        ShowBirds(EveryBird());
    }
    filterClosed_ = !filterClosed_;

    core::Logger::Log(0, kToggleLogStart + core::CompositeFormat::Text(listFrame_.Center().Y) + kToggleLogMiddle +
                             core::CompositeFormat::Text(direction) + kToggleLogEnd);

    // The list's centre moves down while it loses height (its top edge goes
    // down, its bottom stays), and it scrolls back to its top; the panel
    // slides in above it. Views sit on whole points, so the list's place is
    // kept exact here: rounding a half point on every toggle would walk it
    // down the screen.
    const double centreY = listFrame_.Center().Y + kListShift * direction;
    // The centre depends on the height, so centreY has to be worked out before this line. Opening
    // a list with Y 100 and height 400 moves the centre from 300 to 322 and cuts the height to
    // 355, which gives a Y of 144.5; closing returns to 300, 400 and 100.
    listFrame_.Height -= kListShrink * direction;
    listFrame_.Y = centreY - listFrame_.Height / 2;
    ViewAnimation::Animate(kListSeconds, platform::ui::AnimationCurve::EaseInOut, [&] {
        TableViewBirdList->SetFrame(listFrame_);
        TableViewBirdList->ScrollToTop();
    });
    ViewAnimation::Animate(kPanelSeconds, platform::ui::AnimationCurve::EaseInOut, [&] {
        // Unlike the list, the panel moves relative to the centre the view reports now.
        const auto panelCentre = ViewFilter->Center();
        ViewFilter->SetCenter({panelCentre.X, panelCentre.Y + kPanelShift * direction});
    });
}

void BirdsViewController::backButtonAction(QObject*) {
    // The presenter does the dismissing; without one the button has no effect.
    if (ViewController* presenting = PresentingViewController()) presenting->DismissViewController(true);
}

// The six colour actions tie each button to a fixed position in kAll: button 1 takes entry 0 and
// button 6 entry 5. Reordering kAll therefore changes what every button filters by.
void BirdsViewController::ButtonColor1Action(QObject*) {
    ToggleColor(*buttonColor1Outlet, std::string(core::BirdColours::kAll[0]));
}
void BirdsViewController::ButtonColor2Action(QObject*) {
    ToggleColor(*buttonColor2Outlet, std::string(core::BirdColours::kAll[1]));
}
void BirdsViewController::ButtonColor3Action(QObject*) {
    ToggleColor(*buttonColor3Outlet, std::string(core::BirdColours::kAll[2]));
}
void BirdsViewController::ButtonColor4Action(QObject*) {
    ToggleColor(*buttonColor4Outlet, std::string(core::BirdColours::kAll[3]));
}
void BirdsViewController::ButtonColor5Action(QObject*) {
    ToggleColor(*buttonColor5Outlet, std::string(core::BirdColours::kAll[4]));
}
void BirdsViewController::ButtonColor6Action(QObject*) {
    ToggleColor(*buttonColor6Outlet, std::string(core::BirdColours::kAll[5]));
}

// The button's own selected state decides whether the colour is added or removed, so it and
// selectedColours_ have to change together. Pressing button 1 and then button 2 filters by two
// colours; pressing button 1 again leaves the second one, and releasing that lists every bird.
void BirdsViewController::ToggleColor(platform::ui::Button& button, const std::string& colour) {
    // Logged before the flip, so the line gives the state the button had until now.
    platform::LogLine(kColourLineStart + colour + kColourLineMiddle + core::CompositeFormat::Text(button.Selected()));
    button.SetSelected(!button.Selected());
    if (button.Selected()) {
        selectedColours_.push_back(colour);
    } else if (auto it = std::find(selectedColours_.begin(), selectedColours_.end(), colour);
               it != selectedColours_.end()) {
        selectedColours_.erase(it);
    }
    ShowBirds(catalogue_.FilterByColors(selectedColours_));
}

void BirdsViewController::ResetColorFilter() {
    selectedColours_.clear();
    for (platform::ui::Button* button : ColourButtons())
        if (button) button->SetSelected(false);
}

void BirdsViewController::ShowBirdDetail(const platform::ui::IndexPath& indexPath) {
    StopPlaying();
    // The cast gives null when the scene is of another class, which the check below turns into an
    // exception.
    auto page = std::dynamic_pointer_cast<ArchiveSingleBirdViewController>(
        Storyboard()->InstantiateViewController(ArchiveSingleBirdViewController::kStoryboardIdentifier));
    if (!page) throw std::logic_error("the bird page's scene is of another class");
    // The bird of the row as the list shows it, filtered or not.
    const auto shown = catalogue_.FilterByColors(selectedColours_);
    // With a filter on, row 2 is the third bird of the filtered list, not of the catalogue, so the
    // colours must still be those the table was filled with. A row past the end makes at() throw.
    page->SetBird(shown->at(static_cast<std::size_t>(indexPath.Row)));
    PresentViewController(page, true);
}

void BirdsViewController::ShowBirds(std::shared_ptr<const core::BirdList> birds) {
    // The source is replaced at once, while the reload and then the scroll are posted to the main
    // thread.
    AllBirdsTableView->SetSource(std::make_shared<BirdsTableViewSource>(std::move(birds), this));
    ReloadList();
    // Another list starts at its first bird, not where the last one was left.
    platform::dispatch::MainThread::Post(platform::dispatch::MainThread::Owner(this), [this] {
        if (AllBirdsTableView) AllBirdsTableView->ScrollToTop();
    });
}

void BirdsViewController::ReloadList() {
    platform::dispatch::MainThread::Post(platform::dispatch::MainThread::Owner(this), [this] {
        // The outlet is tested when the posted call runs, because ReleaseDesignerOutlets may have
        // cleared it since the posting.
        if (AllBirdsTableView) AllBirdsTableView->ReloadData();
    });
}

std::shared_ptr<const core::BirdList> BirdsViewController::EveryBird() const {
    // No colour: the catalogue's own list, not a copy.
    return catalogue_.FilterByColors({});
}

// Borrowed pointers in button order; an entry is null while its outlet is not wired or once it has
// been released.
std::array<platform::ui::Button*, 6> BirdsViewController::ColourButtons() const {
    return {buttonColor1Outlet.get(), buttonColor2Outlet.get(), buttonColor3Outlet.get(),
            buttonColor4Outlet.get(), buttonColor5Outlet.get(), buttonColor6Outlet.get()};
}

// Resetting an empty pointer does nothing, so the destructor can call this even after an earlier
// release.
void BirdsViewController::ReleaseDesignerOutlets() {
    AllBirdsTableView.reset();
    backButton.reset();
    buttonColor1Outlet.reset();
    buttonColor2Outlet.reset();
    buttonColor3Outlet.reset();
    buttonColor4Outlet.reset();
    buttonColor5Outlet.reset();
    buttonColor6Outlet.reset();
    TableViewBirdList.reset();
    ViewFilter.reset();
}

// Pairs an outlet's name in the layout with the member that receives it. The two names may differ,
// as they do for TableViewBirdList.
std::vector<platform::ui::OutletBinding> BirdsViewController::OutletTable() {
    using Self = BirdsViewController;
    return {
        Outlet("AllBirdsTableView", &Self::AllBirdsTableView),
        Outlet("backButton", &Self::backButton),
        Outlet("buttonColor1Outlet", &Self::buttonColor1Outlet),
        Outlet("buttonColor2Outlet", &Self::buttonColor2Outlet),
        Outlet("buttonColor3Outlet", &Self::buttonColor3Outlet),
        Outlet("buttonColor4Outlet", &Self::buttonColor4Outlet),
        Outlet("buttonColor5Outlet", &Self::buttonColor5Outlet),
        Outlet("buttonColor6Outlet", &Self::buttonColor6Outlet),
        // The layout's one list stands behind both table outlets.
        Outlet("AllBirdsTableView", &Self::TableViewBirdList),
        Outlet("ViewFilter", &Self::ViewFilter),
    };
}

std::vector<platform::ui::ActionBinding> BirdsViewController::ActionTable() {
    using Self = BirdsViewController;
    return {
        Action("ButtonViewFilterAction", &Self::ButtonViewFilterAction),
        Action("backButtonAction", &Self::backButtonAction),
        Action("ButtonColor1Action", &Self::ButtonColor1Action),
        Action("ButtonColor2Action", &Self::ButtonColor2Action),
        Action("ButtonColor3Action", &Self::ButtonColor3Action),
        Action("ButtonColor4Action", &Self::ButtonColor4Action),
        Action("ButtonColor5Action", &Self::ButtonColor5Action),
        Action("ButtonColor6Action", &Self::ButtonColor6Action),
    };
}

}  // namespace screens
