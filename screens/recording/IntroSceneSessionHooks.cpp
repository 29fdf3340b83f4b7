/*
 * Turns what the recording session reports into changes on the start screen. It keeps no state of
 * its own: calls go to the outlets of the screen it refers to, or to that screen's methods for
 * results, offers, alerts and timers. The outlets are null before the view loads and again once
 * the screen's destructor has released them, while the session still exists, so the methods that
 * touch them test them first.
 */
#include "screens/recording/IntroSceneSessionHooks.h"

#include "platform/dispatch/Task.h"
#include "recognition/RecordingSession.h"
#include "screens/recording/IntroSceneViewController.h"

namespace screens {

// Started and TenthSecond also bring the background into view and Stopped hides it. NinthSecond
// and TimeLimit change only the text and leave the background as the earlier status had it.
void IntroSceneSessionHooks::ShowStatus(Status status) {
    auto& label = screen_.statusInfoLabel;
    auto& background = screen_.statusBackgroundImage;
    if (!label || !background) return;
    switch (status) {
        case Status::Started:
            background->SetHidden(false);
            label->SetText(IntroSceneViewController::kRecordingStatusText);
            break;
        case Status::Stopped:
            label->SetText(IntroSceneViewController::kIdleStatusText);
            background->SetHidden(true);
            break;
        case Status::TenthSecond:
            background->SetHidden(false);
            label->SetText(IntroSceneViewController::kStatusTextA);
            break;
        case Status::NinthSecond:
            label->SetText(IntroSceneViewController::kStatusTextB);
            break;
        case Status::TimeLimit:
            label->SetText(recognition::RecordingSession::kTimeLimitText);
            break;
    }
}

// Sets the pace only; ViewDidLoad put the pictures in. With 12 frames, 1.2 seconds per cycle gives
// each about 0.1 seconds.
void IntroSceneSessionHooks::StartFrameAnimation(double secondsPerCycle) {
    if (!screen_.circleImage) return;
    screen_.circleImage->SetAnimationRepeatCount(0);
    screen_.circleImage->SetAnimationDuration(secondsPerCycle);
    screen_.circleImage->StartAnimating();
}

void IntroSceneSessionHooks::StopFrameAnimation() {
    if (screen_.circleImage) screen_.circleImage->StopAnimating();
}

void IntroSceneSessionHooks::SetNavigationEnabled(bool enabled) {
    // The spotting list's button first, as the buttons were always locked.
    if (screen_.btnMySpottingsOutlet) screen_.btnMySpottingsOutlet->SetEnabled(enabled);
    if (screen_.btnBirdIndexOutlet) screen_.btnBirdIndexOutlet->SetEnabled(enabled);
}

void IntroSceneSessionHooks::PresentResult() { screen_.PresentResult(); }

void IntroSceneSessionHooks::OfferSaveAsSpotting(const std::string& message) { screen_.OfferSaveAsSpotting(message); }

void IntroSceneSessionHooks::ShowFailure(const std::string& text) {
    if (!screen_.statusInfoLabel || !screen_.statusBackgroundImage) return;
    screen_.statusBackgroundImage->SetHidden(false);
    screen_.statusInfoLabel->SetText(text);
}

void IntroSceneSessionHooks::ShowRecordingProblem(const std::string& title, const std::string& message,
                                                  const std::string& button) {
    // Control returns to the session while the alert is still open; the button pressed is not
    // reported back.
    platform::dispatch::FireAndForget(screen_.ShowAlert(title, message, {button}));
}

platform::dispatch::Timer& IntroSceneSessionHooks::MakeTimer(std::chrono::milliseconds period,
                                                             std::function<void()> handler) {
    // The timer belongs to the screen, so the reference returned is not this object's to free.
    return screen_.MakeTimer(period, std::move(handler));
}

}  // namespace screens
