// The start screen's recording session: the record button, the offer to keep
// a recording the service could not take, and the steps the screen hands on
// to its RecordingSession.
#include "screens/recording/IntroSceneViewController.h"

#include "core/analytics/AnalyticsTracker.h"
#include "core/support/Logger.h"
#include "platform/dispatch/OwnerGone.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "screens/spottings/MySpottingViewController.h"

#include <memory>
#include <stdexcept>

namespace screens {

using recognition::RecordingSession;

// The menu is closed first, then the session decides what the press means.
void IntroSceneViewController::btnRecordAction(QObject*) {
    CloseMenu();
    Session().RecordAction();
}

// This method and those down to PlayRecording pass their arguments on unchanged; the recording's
// state is kept by the session, not here.
void IntroSceneViewController::CreateRecordingFileName() { Session().CreateRecordingFileName(); }
void IntroSceneViewController::StartRecording() { Session().StartRecording(); }
void IntroSceneViewController::ResetRecorders() { Session().ResetRecorders(); }
void IntroSceneViewController::StartRecorder(int32_t slot) { Session().StartRecorder(slot); }
void IntroSceneViewController::StopRecording() { Session().StopRecording(); }
void IntroSceneViewController::StopRecorder(int32_t slot) { Session().StopRecorder(slot); }
void IntroSceneViewController::StartRecordingAnimation() { Session().StartRecordingAnimation(); }
void IntroSceneViewController::StopRecordingTimer() { Session().StopRecordingTimer(); }
void IntroSceneViewController::OnSlotTimer() { Session().OnSlotTimer(); }
void IntroSceneViewController::OnSecondTick() { Session().OnSecondTick(); }
void IntroSceneViewController::RecognizeRecorder(int32_t slot, bool manual) { Session().RecognizeRecorder(slot, manual); }
void IntroSceneViewController::PlayRecording() { Session().PlayRecording(); }

// A missing storyboard or a scene that cannot be made is logged with the scene's identifier, and
// nothing is presented.
void IntroSceneViewController::PresentResult() {
    std::shared_ptr<platform::ui::ViewController> result;
    try {
        auto storyboard = Storyboard();
        if (!storyboard) throw std::runtime_error("the start screen has no storyboard");
        result = storyboard->InstantiateViewController(kResultSceneIdentifier);
    } catch (const std::exception& e) {
        core::Logger::Log(std::string(kScreenMissingLog) + kResultSceneIdentifier + ": " + e.what());
        return;
    }
    // Presents from the navigation controller when the screen is inside one, otherwise from the
    // screen itself, without animation.
    platform::ui::ViewController* presenter = NavigationController();
    (presenter ? presenter : this)->PresentViewController(std::move(result), false);
}

// Starts the coroutine and returns without waiting for the user's answer.
void IntroSceneViewController::OfferSaveAsSpotting(const std::string& message) {
    platform::dispatch::FireAndForget(OfferToKeepRecording(message));
}

// The message is taken by value so that the coroutine owns a copy: the caller's string may be gone
// by the time the alert is answered.
platform::dispatch::Task<void> IntroSceneViewController::OfferToKeepRecording(std::string message) {
    try {
        // The session is stopped before the question is shown, so it is not left running while the
        // alert waits.
        Session().Stop();
        core::AnalyticsTracker::TrackFixedEvent13();
        const int pressed = co_await ShowAlert(RecordingSession::kOfferAlertTitle, message,
                                               {RecordingSession::kKeepButtonText, kDeclineButtonText});
        // The result follows the order of the button list: 0 is the keep button, and any other
        // value ends the offer here.
        if (pressed != 0) co_return;
        core::Logger::Log(kKeepLog);
        core::AnalyticsTracker::TrackFixedEvent9();
        // Playback is stopped before the spotting screen opens over this one.
        Session().StopPlayer();
        auto storyboard = Storyboard();
        // Thrown inside the try block, so a missing storyboard ends in the log below like any
        // other failure of the offer.
        if (!storyboard) throw std::runtime_error("the start screen has no storyboard");
        PresentViewController(MySpottingViewController::ForKeptRecording(*storyboard, kKeptSpottingName), true);
    } catch (const platform::dispatch::OwnerGone&) {
        // This handler has to stand before the one for std::exception, which would otherwise log
        // the case as a failed offer if the type derives from it.
        throw;  // the screen is gone: nothing more to do, and nothing to say
    } catch (const std::exception& e) {
        core::Logger::Log(std::string(kOfferFailedLog) + e.what());
    }
}

}  // namespace screens
