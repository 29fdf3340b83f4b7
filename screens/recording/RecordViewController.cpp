/*
 * Drives the record screen, which acts as the hooks object of its own recording session. Button
 * presses go to the session; it answers through ShowStatus, ShowFailure and the other hooks, which
 * change the labels, pictures and buttons. Once a recording has stopped, the upload button lets
 * the user send the best one by hand. A failed request leads to an alert from which the user can
 * check the server or keep the recording as a spotting. The status picture is saved when the view
 * loads, since clearing and restoring it is how the screen hides and shows it.
 */
#include "screens/recording/RecordViewController.h"

#include "core/analytics/AnalyticsTracker.h"
#include "core/web/ServerStatusService.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/analytics/Kit.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/OwnerGone.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "platform/ui/views/ViewAnimation.h"
#include "screens/recording/IntroSceneViewController.h"
#include "screens/spottings/MySpottingViewController.h"

#include <stdexcept>

namespace screens {

using platform::dispatch::MainThread;
using platform::ui::Action;
using platform::ui::Outlet;
using recognition::RecordingSession;

namespace {

// Single precision, to match the step it is multiplied by in OnBlinkTick.
constexpr float kPi = 3.1415927f;

void Log(const std::string& line) { platform::LogLine(line); }

}  // namespace

// The session refers back to this screen both as hooks and as owner, so it must be closed before
// the screen goes; the destructor sees to that.
RecordViewController::RecordViewController()
    : session_(std::make_unique<RecordingSession>(*this, this, kSessionSettings)) {}

RecordViewController::~RecordViewController() {
    // Closed first, while the outlets and this class's overrides are still there for any last call
    // to a hook.
    session_->Close();
    ReleaseDesignerOutlets();
}

void RecordViewController::ViewDidLoad() {
    ViewController::ViewDidLoad();
    // Has to be read here: ViewWillAppear clears the picture, and RestoreStatusPicture has no
    // other copy to put back.
    savedStatusImage_ = statusBackground->GetImage();
    // The start screen's frames, in its order.
    std::vector<platform::graphics::ImagePtr> frames;
    for (const char* name : IntroSceneViewController::kCircleFrameNames) {
        if (auto frame = platform::graphics::Image::FromFileWhenUsed(platform::Files::Resource(name)))
            frames.push_back(std::move(frame));
        else
            Log(kMissingFrameLog + std::string(name));
    }
    // Frames that failed to load were left out above, so the animation may have fewer than the
    // names listed.
    circleImage->SetAnimationImages(frames);
}

void RecordViewController::ViewWillAppear(bool animated) {
    uploadButton->SetEnabled(true);
    ViewController::ViewWillAppear(animated);
    statusLabel->SetText("");
    // An empty picture is this screen's way of hiding the status background; the view itself stays
    // in place.
    statusBackground->SetImage(nullptr);
}

// Sets the buttons for a screen that has recorded nothing yet. The info button comes back with
// TenthSecond or when a recording ends.
void RecordViewController::ViewDidAppear(bool animated) {
    ViewController::ViewDidAppear(animated);
    core::AnalyticsTracker::TrackScreen(kScreenName);
    touchToRecordText->SetText(kTouchHintText);
    recordButton->SetEnabled(true);
    stopButton->SetEnabled(false);
    playButton->SetEnabled(false);
    infoButton->SetEnabled(false);
}

void RecordViewController::ViewWillDisappear(bool animated) {
    ViewController::ViewWillDisappear(animated);
    Session().Cover();
}

void RecordViewController::backButtonAction(QObject*) {
    // Without a navigation controller there is nothing to pop, and the press does nothing.
    if (auto* navigation = NavigationController()) navigation->PopViewController(true);
}

void RecordViewController::uploadButtonAction(QObject*) {
    // Disabled before anything is sent, so a second press cannot send the same recording twice.
    // After a successful start it stays off until ShowStopped turns it on again.
    uploadButton->SetEnabled(false);
    Session().SetUploadCounter(-1);
    const int32_t best = FindBestRecorder();
    if (best < 0) {
        // No recording of a second or more: nothing is sent, and the user may try again later.
        Log(kNothingToUploadLog);
        uploadButton->SetEnabled(true);
        platform::dispatch::FireAndForget(
            ShowAlert(kNothingToUploadTitle, kNothingToUploadMessage, {RecordingSession::kCommonButtonText}));
        return;
    }
    // The true marks the request as made by hand; best is a valid slot here, as negative values
    // returned above.
    Session().RecognizeRecorder(best, true);
}

void RecordViewController::recordButtonAction(QObject*) {
    // Cleared before the call, since clearing afterwards could wipe a text the session has just
    // set through ShowStatus.
    statusLabel->SetText("");
    Session().RecordAction();
}

void RecordViewController::btnSaveAction(QObject*) {}

// Serves as the place other screens unwind to; the return itself needs no work here beyond the log
// line.
void RecordViewController::UnwindToRecordView(platform::ui::Segue&) { Log(kUnwindLog); }

// This and the methods down to FindBestRecorder pass straight to the session, which holds the
// recording state; the screen keeps no copy that could drift from it.
void RecordViewController::CreateRecordingFileName() { Session().CreateRecordingFileName(); }
void RecordViewController::StartRecording() { Session().StartRecording(); }
void RecordViewController::ResetRecorders() { Session().ResetRecorders(); }
void RecordViewController::StartRecorder(int32_t slot) { Session().StartRecorder(slot); }
void RecordViewController::StopRecording() { Session().StopRecording(); }
void RecordViewController::StopRecorder(int32_t slot) { Session().StopRecorder(slot); }
void RecordViewController::StartRecordingAnimation() { Session().StartRecordingAnimation(); }
void RecordViewController::StopRecordingTimer() { Session().StopRecordingTimer(); }
void RecordViewController::OnSlotTimer() { Session().OnSlotTimer(); }
void RecordViewController::OnSecondTick() { Session().OnSecondTick(); }
void RecordViewController::RecognizeRecorder(int32_t slot, bool manual) { Session().RecognizeRecorder(slot, manual); }
void RecordViewController::PlayRecording() { Session().PlayRecording(); }
int32_t RecordViewController::FindBestRecorder() { return Session().FindBestRecorder(); }

void RecordViewController::OfferSaveAsSpotting(const std::string& message) {
    platform::dispatch::FireAndForget(OfferAfterFailure(message));
}

// The message is taken by value because the coroutine outlives the call that started it; a
// reference could dangle while the alert is open.
platform::dispatch::Task<void> RecordViewController::OfferAfterFailure(std::string message) {
    try {
        // Recording ends before the alert opens, so nothing goes on being recorded while the user
        // decides.
        Session().Stop();
        core::AnalyticsTracker::TrackFixedEvent13();
        // The result is the button's place in this list: 0 checks the server, 1 keeps the
        // recording, and 2 or anything else just ends the offer. Reordering the buttons means
        // changing the tests below.
        const int pressed =
            co_await ShowAlert(RecordingSession::kOfferAlertTitle, message,
                               {kCheckButtonText, RecordingSession::kKeepButtonText, kThirdButtonText});
        if (pressed == 0) {
            Log(kCheckButtonText);
            CheckServerStatus();
        } else if (pressed == 1) {
            Log(kKeepLog);
            // Playback ends before the spotting screen covers this one.
            Session().StopPlayer();
            auto storyboard = Storyboard();
            // Thrown only to reach the handler below, which logs it; the user stays on this
            // screen.
            if (!storyboard) throw std::runtime_error("the record screen has no storyboard");
            PresentViewController(MySpottingViewController::ForKeptRecording(*storyboard, kNewSpottingName), true);
        }
    } catch (const platform::dispatch::OwnerGone&) {
        // Has to stay ahead of the general handler, since the first one that matches is taken.
        throw;  // the screen is gone: nothing more to do
    } catch (const std::exception& e) {
        Log(kOfferFailedLog + std::string(e.what()));
    }
}

void RecordViewController::CheckServerStatus() { platform::dispatch::FireAndForget(CheckServerStatusAsync()); }

platform::dispatch::Task<void> RecordViewController::CheckServerStatusAsync() {
    // Made before the first co_await, while the screen is certain to exist; after a wait it is the
    // owner, not this, that is used to get back.
    const MainThread::Owner owner(this);
    try {
        const auto text = co_await core::ServerStatusService::Instance().FetchText();
        // Views and session may only be touched again after this line, which brings the coroutine
        // back to the main thread.
        co_await MainThread::Resume(owner);
        // Tests whether there is an answer at all, not what it says.
        if (text) {
            Log(kServiceAnswersLog);
            // The user asked: the answer is told, not only logged.
            co_await ShowAlert(kServiceAnswersTitle, kServiceAnswersMessage, {RecordingSession::kCommonButtonText});
            co_return;
        }
        // The user may have started another recording while the answer was awaited, so the session
        // is stopped again before the alert.
        Session().Stop();
        // Analytics is optional: without a kit or a tracker the event is skipped and the alert
        // below still shows.
        if (auto kit = platform::Platform::Instance().Get<platform::analytics::Kit>())
            if (auto tracker = kit->DefaultTracker())
                tracker->Send(platform::analytics::Hit::Event(core::AnalyticsTracker::kOfferCategory,
                                                              kUnreachableAction, RecordingSession::kOfferAlertTitle,
                                                              core::AnalyticsTracker::kEventValue));
        co_await ShowAlert(RecordingSession::kOfferAlertTitle, kStatusAlertMessage, {RecordingSession::kCommonButtonText});
    } catch (const platform::dispatch::OwnerGone&) {
        // Passed on so that the handler below does not log a vanished screen as a failed check.
        throw;
    } catch (const std::exception&) {
        Log(kStatusCheckFailedLog);
    }
}

void RecordViewController::OnBlinkTick() {
    // The step counts half turns. Starting from 0 it runs 0.5, 1.0, 1.5 and back to 0, giving
    // about 1.571, 3.142, 4.712 and 0 radians. Steps of 0.5 are exact in binary, so the test meets
    // 2.0 exactly.
    rotationStep_ += 0.5f;
    if (rotationStep_ >= 2.0f) rotationStep_ = 0.0f;
    const double radians = static_cast<double>(kPi * rotationStep_);
    // The angle is copied into the posted work, so a later tick cannot change it. The outlet is
    // tested there, not here, because it may have been released by the time the work runs.
    MainThread::Post(this, [this, radians] {
        if (!circleImage) return;
        platform::ui::ViewAnimation::Animate(1.0, [this, radians] { circleImage->SetTransformRotation(radians); });
    });
}

void RecordViewController::RestoreStatusPicture() {
    // Does nothing when a picture is already showing, so it may be called for every status that
    // needs one.
    if (!statusBackground->GetImage()) statusBackground->SetImage(savedStatusImage_);
}

void RecordViewController::ShowStatus(Status status) {
    // The outlets below are used without null tests, so a status that arrives before the view has
    // loaded is dropped.
    if (!IsViewLoaded()) return;
    switch (status) {
        case Status::Started:
            // Started takes away the touch hint, the upload button and the picture; ShowStopped
            // brings all three back.
            touchToRecordText->SetText("");
            uploadButton->SetEnabled(false);
            uploadButton->SetHidden(true);
            statusBackground->SetImage(nullptr);
            break;
        case Status::Stopped:
            ShowStopped(kStoppedText);
            break;
        case Status::TenthSecond:
            RestoreStatusPicture();
            statusLabel->SetText(kRecordStatusText);
            infoButton->SetEnabled(true);
            break;
        case Status::NinthSecond:
            // Only the text goes; the picture restored by TenthSecond stays.
            statusLabel->SetText("");
            break;
        case Status::TimeLimit:
            ShowStopped(RecordingSession::kTimeLimitText);
            break;
    }
}

void RecordViewController::ShowFailure(const std::string& text) {
    // A failure leaves the screen as a normal stop does, with the failure text in the status line.
    if (IsViewLoaded()) ShowStopped(text);
}

// The common end for a stop, the time limit and a failure. They differ only in the text, and when
// two follow each other the later text stays.
void RecordViewController::ShowStopped(const std::string& text) {
    // What the session recorded can now be sent by hand.
    uploadButton->SetHidden(false);
    uploadButton->SetEnabled(true);
    RestoreStatusPicture();
    statusLabel->SetText(text);
    touchToRecordText->SetText(kTouchHintText);
    infoButton->SetEnabled(true);
}

void RecordViewController::StartFrameAnimation(double secondsPerCycle) {
    // May be called without a loaded view, in which case there is no image to animate.
    if (!circleImage) return;
    circleImage->SetAnimationRepeatCount(0);
    circleImage->SetAnimationDuration(secondsPerCycle);
    circleImage->StartAnimating();
}

void RecordViewController::StopFrameAnimation() {
    if (circleImage) circleImage->StopAnimating();
}

void RecordViewController::SetNavigationEnabled(bool) {
    // Nothing here leads away while recording: leaving the screen stops the session.
}

void RecordViewController::PresentResult() {
    // Declared outside the try block so that only finding the scene is guarded; an exception from
    // presenting it goes on to the caller.
    std::shared_ptr<platform::ui::ViewController> result;
    try {
        auto storyboard = Storyboard();
        if (!storyboard) throw std::runtime_error("the record screen has no storyboard");
        result = storyboard->InstantiateViewController(kResultSceneIdentifier);
    } catch (const std::exception& e) {
        Log(std::string(kScreenMissingLog) + kResultSceneIdentifier + ": " + e.what());
        // Without the result scene the screen stays as it is, and the log line is the only trace.
        return;
    }
    // The navigation controller presents the result when there is one; otherwise this screen does
    // it itself.
    platform::ui::ViewController* presenter = NavigationController();
    (presenter ? presenter : this)->PresentViewController(std::move(result), false);
}

void RecordViewController::ShowRecordingProblem(const std::string& title, const std::string& message,
                                                const std::string& button) {
    // Not awaited: the session goes on while the alert is open.
    platform::dispatch::FireAndForget(ShowAlert(title, message, {button}));
}

platform::dispatch::Timer& RecordViewController::MakeTimer(std::chrono::milliseconds period,
                                                           std::function<void()> handler) {
    // The qualifier matters: without it this override would call itself without end.
    return ViewController::MakeTimer(period, std::move(handler));
}

// After this the outlets are null, which is what the tests in OnBlinkTick and the frame animation
// methods look for.
void RecordViewController::ReleaseDesignerOutlets() {
    circleImage.reset();
    goToAllBirdsButton.reset();
    infoButton.reset();
    playButton.reset();
    recordButton.reset();
    statusBackground.reset();
    statusLabel.reset();
    stopButton.reset();
    touchToRecordText.reset();
    uploadButton.reset();
}

std::vector<platform::ui::OutletBinding> RecordViewController::OutletTable() {
    using Self = RecordViewController;
    // As text, these names are not checked by the compiler; each must match the one the storyboard
    // uses.
    return {
        Outlet("circleImage", &Self::circleImage),
        Outlet("goToAllBirdsButton", &Self::goToAllBirdsButton),
        Outlet("infoButton", &Self::infoButton),
        Outlet("playButton", &Self::playButton),
        Outlet("recordButton", &Self::recordButton),
        Outlet("statusBackground", &Self::statusBackground),
        Outlet("statusLabel", &Self::statusLabel),
        Outlet("stopButton", &Self::stopButton),
        Outlet("touchToRecordText", &Self::touchToRecordText),
        Outlet("uploadButton", &Self::uploadButton),
    };
}

std::vector<platform::ui::ActionBinding> RecordViewController::ActionTable() {
    using Self = RecordViewController;
    // UnwindToRecordView takes a segue instead of a sender, so it is bound through UnwindAction.
    return {
        Action("backButtonAction", &Self::backButtonAction),
        Action("uploadButtonAction", &Self::uploadButtonAction),
        Action("recordButtonAction", &Self::recordButtonAction),
        Action("btnSaveAction", &Self::btnSaveAction),
        platform::ui::UnwindAction("UnwindToRecordView", &Self::UnwindToRecordView),
    };
}

}  // namespace screens
