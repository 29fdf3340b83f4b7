/*
 * Lets the user pick the bird heard in a recording, from up to four matches or a bird chosen by
 * hand, and reports the pick. RecognitionState carries the shared data: the matches, the
 * recording's path and the hand-picked name, which SetCallBackValue stores and ViewWillAppear
 * shows. Every selection goes through SelectBirdButton, which keeps one button selected and
 * enables sending. SendReport requires at least one playback attempt, then Send passes on the
 * names, PlayCount and ChosenBirdSelected, shows the outcome and closes the screen.
 */
#include "screens/recording/ReportViewController.h"

#include "core/analytics/AnalyticsTracker.h"
#include "core/catalogue/BirdDatabase.h"
#include "core/settings/UserSettings.h"
#include "core/support/Logger.h"
#include "platform/Platform.h"
#include "platform/audio/AudioDevices.h"
#include "platform/dispatch/MainThread.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "platform/ui/storyboard/StoryboardError.h"
#include "recognition/RecognitionState.h"
#include "screens/birds/SelectBirdViewController.h"

#include <array>
#include <exception>

namespace screens {

using platform::dispatch::MainThread;
using platform::ui::Action;
using platform::ui::Outlet;
using recognition::RecognitionState;

// The hand-picked name lives in shared state and outlasts a screen, so it is cleared here;
// otherwise a pick made for an earlier report would appear selected in this one.
ReportViewController::ReportViewController() { RecognitionState::Instance().SetChosenBirdName(std::nullopt); }

ReportViewController::~ReportViewController() { ReleaseDesignerOutlets(); }

// The base class is served first, while value still holds the text; the move into the shared state
// may leave it empty. The views are not touched here: ViewWillAppear reads the name back from
// RecognitionState.
void ReportViewController::SetCallBackValue(std::optional<std::string> value) {
    CallBackUIViewController::SetCallBackValue(value);
    RecognitionState::Instance().SetChosenBirdName(std::move(value));
}

void ReportViewController::ViewWillAppear(bool animated) {
    CallBackUIViewController::ViewWillAppear(animated);

    // The chooser's pick is selected each time the screen is about to show.
    if (const auto chosen = RecognitionState::Instance().ChosenBirdName()) {
        labelSelectedBird->SetTitle(*chosen);
        SelectBirdButton(*selectChoosenBirdButton);
        // This must follow SelectBirdButton, which resets the flag to false for every button.
        ChosenBirdSelected = true;
    } else {
        sendReportButton->SetEnabled(false);
    }

    // Without a result the four rows keep what they had, and the hand-picked bird is still usable.
    const auto result = RecognitionState::Instance().Result();
    if (!result || !result->Matches()) return;
    const auto& matches = *result->Matches();
    const std::array<platform::ui::Label*, 4> labels = {labelBird1.get(), labelBird2.get(), labelBird3.get(),
                                                        labelBird4.get()};
    const auto buttons = SelectButtons();
    // The rows follow the order of the matches, and matches beyond the fourth are not shown. With
    // two matches, rows 0 and 1 get names, while rows 2 and 3 get empty labels and hidden buttons,
    // so they cannot be tapped. The size test also guards the access to matches[i].
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i < matches.size()) {
            // The catalogue name as it is, which the report sends; a key the
            // catalogue does not know stands for itself.
            const auto bird = core::BirdDatabase::FindBird(matches[i]->BirdKey());
            labels[i]->SetText(bird ? bird->Name().value_or(std::string()) : matches[i]->BirdKey());
        } else {
            labels[i]->SetText(std::string());
            buttons[i]->SetHidden(true);
        }
    }
}

void ReportViewController::ViewDidAppear(bool animated) {
    CallBackUIViewController::ViewDidAppear(animated);
    core::AnalyticsTracker::TrackScreen(kScreenName);
}

// Playback is ended before the dismissal, so the sound does not run on while the screen closes.
void ReportViewController::backButtonAction(QObject*) {
    if (Player && Player->IsPlaying()) {
        Player->Stop();
        currentPlayingButton->SetEnabled(true);
    }
    DismissViewController(true);
}

// A scene that cannot be created and one of another type both end as a null chooser, and the tap
// then does nothing more. The current title and the caller are handed over before presenting, so
// the chooser has them when it appears.
void ReportViewController::chooseBirdButtonAction(QObject*) {
    std::shared_ptr<platform::ui::ViewController> screen;
    try {
        if (auto storyboard = Storyboard()) screen = storyboard->InstantiateViewController(kChooserScene);
    } catch (const platform::ui::StoryboardError& error) {
        core::Logger::Log(std::string(kScreenMissingLog) + kChooserScene + " (" + error.what() + ")");
    }
    auto chooser = std::dynamic_pointer_cast<SelectBirdViewController>(screen);
    if (!chooser) return;
    chooser->SetSelectedBird(labelSelectedBird->Title());
    chooser->SetCaller(this);
    PresentViewController(std::move(chooser), true);
}

// Starts the recording from the beginning with a new player each time.
void ReportViewController::playButtonAction(QObject*) {
    core::AnalyticsTracker::TrackFixedEvent1();
    if (Player && Player->IsPlaying()) {
        Player->Stop();
        currentPlayingButton->SetEnabled(true);
    }
    // Counted before the player is created, so an attempt that fails counts as well. SendReport
    // therefore does not stay blocked when the recording cannot be played.
    ++PlayCount;
    std::string error;
    const std::string path = RecognitionState::Instance().RecordingPath().value_or(std::string());
    auto player = platform::Platform::Instance().Get<platform::audio::AudioDevices>()->CreatePlayer(path, error);
    if (!player) {
        // Nothing plays, so nothing would enable the button again.
        core::Logger::Log(kPlayerFailedLog + error);
        return;
    }
    // The player belongs to this screen, so the handler never outlives it.
    player->SetFinishedHandler([this](platform::audio::AudioPlayer&, bool) { OnFinishedPlaying(); });
    // The finished handler is already set at this point, so even a very short recording reports
    // its end. The assignment also destroys the previous player, which was stopped above if it was
    // playing.
    Player = std::move(player);
    Player->Play();
    // The button stays disabled while the sound runs. OnFinishedPlaying enables it again, as do
    // the places that stop the player early.
    currentPlayingButton->SetEnabled(false);
}

void ReportViewController::OnFinishedPlaying() {
    if (Player) Player->Stop();
    currentPlayingButton->SetEnabled(true);
}

void ReportViewController::selectBird1ButtonAction(QObject*) { SelectBirdButton(*selectBird1Button); }
void ReportViewController::selectBird2ButtonAction(QObject*) { SelectBirdButton(*selectBird2Button); }
void ReportViewController::selectBird3ButtonAction(QObject*) { SelectBirdButton(*selectBird3Button); }
void ReportViewController::selectBird4ButtonAction(QObject*) { SelectBirdButton(*selectBird4Button); }

// Without a hand-picked name the tap is ignored; otherwise the button's placeholder title could be
// sent as a bird name.
void ReportViewController::selectChoosenBirdButtonAction(QObject*) {
    if (!RecognitionState::Instance().ChosenBirdName()) return;
    SelectBirdButton(*selectChoosenBirdButton);
    ChosenBirdSelected = true;
}

// Works like a radio group: all five buttons are cleared before the given one is set, so exactly
// one is selected afterwards. ChosenBirdSelected ends up false, so callers that select the
// hand-picked bird must set it to true after this call.
void ReportViewController::SelectBirdButton(platform::ui::Button& button) {
    ChosenBirdSelected = false;
    sendReportButton->SetEnabled(false);
    for (auto* each : SelectButtons()) each->SetSelected(false);
    selectChoosenBirdButton->SetSelected(false);
    button.SetSelected(true);
    sendReportButton->SetEnabled(true);
}

// Every name is followed by the separator, the last one too. The texts come from the views, so
// what is sent is what the user sees. Selection through SelectBirdButton yields one name at most;
// with no button selected the result is empty.
std::string ReportViewController::GetSelectedBirdNames() const {
    std::string names;
    const std::array<platform::ui::Label*, 4> labels = {labelBird1.get(), labelBird2.get(), labelBird3.get(),
                                                        labelBird4.get()};
    const auto buttons = SelectButtons();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->Selected()) names += labels[i]->Text() + kNamesSeparator;
    if (selectChoosenBirdButton->Selected()) names += labelSelectedBird->Title() + kNamesSeparator;
    return names;
}

void ReportViewController::sendReportButtonAction(QObject*) { SendReport(); }

// The first press with a PlayCount of 0 plays the recording, which raises the count to 1, and
// returns without sending. The next press sends with that count, and the selection is kept in
// between.
void ReportViewController::SendReport() {
    std::string names = GetSelectedBirdNames();
    core::Logger::Log(kReportLog + names);
    if (PlayCount == 0) {
        // The user has not listened to the recording yet: that comes first.
        playButtonAction(nullptr);
        return;
    }
    sendReportButton->SetTitle(kSendingTitle);
    sendReportButton->SetEnabled(false);  // one report per answer
    platform::dispatch::FireAndForget(Send(std::move(names)));
}

// The names are taken by value because the coroutine goes on after SendReport has returned; a
// reference to the caller's string would dangle.
platform::dispatch::Task<void> ReportViewController::Send(std::string names) {
    const MainThread::Owner owner(this);
    bool accepted = false;
    // A request that throws is treated like a refused report: accepted stays false and the user
    // sees the "not sent" alert. The switch to the main thread comes after the catch block, since
    // C++ forbids co_await inside a handler, and it must come before the player and the views are
    // touched.
    try {
        accepted = co_await RecognitionState::Instance().SendReport(core::UserSettings::Instance().UniqueId(), names,
                                                                    PlayCount, ChosenBirdSelected);
    } catch (const std::exception& error) {
        core::Logger::Log(std::string(kReportFailedLog) + error.what());
    }
    co_await MainThread::Resume(owner);
    core::Logger::Log(std::string(kReportAnswerLog) + (accepted ? "True" : "False"));
    // Tracked for refused and failed reports too, unlike the event after the alert, which needs an
    // accepted one.
    core::AnalyticsTracker::TrackEventWithFlag(ChosenBirdSelected);
    if (Player && Player->IsPlaying()) {
        Player->Stop();
        currentPlayingButton->SetEnabled(true);
    }
    // Closes whatever the answer, once the user has read it; a report that
    // was not taken can be sent again from the result screen.
    const int pressed = co_await ShowAlert(accepted ? kAlertTitle : kNotSentTitle,
                                           accepted ? kAlertMessage : kNotSentMessage, {kAlertButton});
    if (pressed < 0) co_return;  // the screen left the window meanwhile
    if (accepted) core::AnalyticsTracker::TrackFixedEvent2();
    DismissViewController(true);
}

// The order must match the label arrays in ViewWillAppear and GetSelectedBirdNames, which pair
// label and button by index. The hand-picked bird's button is left out because it has no match
// row, so callers handle it separately.
std::vector<platform::ui::Button*> ReportViewController::SelectButtons() const {
    return {selectBird1Button.get(), selectBird2Button.get(), selectBird3Button.get(), selectBird4Button.get()};
}

void ReportViewController::ReleaseDesignerOutlets() {
    currentPlayingButton.reset();
    labelBird1.reset();
    labelBird2.reset();
    labelBird3.reset();
    labelBird4.reset();
    labelSelectedBird.reset();
    selectBird1Button.reset();
    selectBird2Button.reset();
    selectBird3Button.reset();
    selectBird4Button.reset();
    selectChoosenBirdButton.reset();
    sendReportButton.reset();
}

std::vector<platform::ui::OutletBinding> ReportViewController::OutletTable() {
    using Self = ReportViewController;
    return {
        Outlet("currentPlayingButton", &Self::currentPlayingButton),
        Outlet("labelBird1", &Self::labelBird1),
        Outlet("labelBird2", &Self::labelBird2),
        Outlet("labelBird3", &Self::labelBird3),
        Outlet("labelBird4", &Self::labelBird4),
        Outlet("labelSelectedBird", &Self::labelSelectedBird),
        Outlet("selectBird1Button", &Self::selectBird1Button),
        Outlet("selectBird2Button", &Self::selectBird2Button),
        Outlet("selectBird3Button", &Self::selectBird3Button),
        Outlet("selectBird4Button", &Self::selectBird4Button),
        Outlet("selectChoosenBirdButton", &Self::selectChoosenBirdButton),
        Outlet("sendReportButton", &Self::sendReportButton),
    };
}

// Each entry ties an action name to its method. A new button action needs an entry here as well as
// the method itself.
std::vector<platform::ui::ActionBinding> ReportViewController::ActionTable() {
    using Self = ReportViewController;
    return {
        Action("backButtonAction", &Self::backButtonAction),
        Action("chooseBirdButtonAction", &Self::chooseBirdButtonAction),
        Action("playButtonAction", &Self::playButtonAction),
        Action("selectBird1ButtonAction", &Self::selectBird1ButtonAction),
        Action("selectBird2ButtonAction", &Self::selectBird2ButtonAction),
        Action("selectBird3ButtonAction", &Self::selectBird3ButtonAction),
        Action("selectBird4ButtonAction", &Self::selectBird4ButtonAction),
        Action("selectChoosenBirdButtonAction", &Self::selectChoosenBirdButtonAction),
        Action("sendReportButtonAction", &Self::sendReportButtonAction),
    };
}

}  // namespace screens
