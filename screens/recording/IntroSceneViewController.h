#pragma once

#include "platform/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/ui/storyboard/ActionBinding.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/storyboard/OutletBinding.h"
#include "platform/ui/views/View.h"
#include "platform/ui/ViewController.h"
#include "recognition/RecordingSession.h"                 // recording session
#include "screens/recording/IntroSceneSessionHooks.h"     // recording session

#include <array>
#include <memory>
#include <vector>

namespace platform::dispatch {
class Timer;
}
namespace platform::ui {
class SwipeGestureRecognizer;
class TapGestureRecognizer;
}  // namespace platform::ui

namespace screens {

// The start screen: the hub from which the user records a bird and reaches
// the other screens.
class IntroSceneViewController : public platform::ui::ViewController {
public:
    static constexpr const char* kClassName = "IntroSceneViewController";

    // Analytics screen names: the screen itself and the two web pages it opens.
    static constexpr const char* kScreenName = "Start";
    static constexpr const char* kWebsiteScreenName = "Website";
    static constexpr const char* kPromoScreenName = "News and offers";
    static constexpr const char* kWebsiteUrl = "https://www.sivarond.example/";
    static constexpr const char* kPromoUrl = "https://www.sivarond.example/news";
    static constexpr const char* kSpottingListSegue = "ShowSpottingList";
    static constexpr const char* kFirstStartSegue = "ShowIntroduction";
    // Settings key: 0 (or missing) until the first-run alert has been answered, then -1.
    static constexpr const char* kFirstStartKey = "FirstStart";
    static constexpr const char* kFirstStartAlertTitle = "Welcome to Sivarond";
    static constexpr const char* kFirstStartAlertMessage =
        "When a bird sings, tap the red button and hold the phone towards it. "
        "Sivarond listens and tells you which bird it is.";
    static constexpr const char* kFirstStartAlertButton = "Let's go";
    // The recording animation's frames, in the order they are shown.
    static constexpr std::array<const char*, 12> kCircleFrameNames = {
        "IntroRecording01.png", "IntroRecording02.png", "IntroRecording03.png", "IntroRecording04.png",
        "IntroRecording05.png", "IntroRecording06.png", "IntroRecording07.png", "IntroRecording08.png",
        "IntroRecording09.png", "IntroRecording10.png", "IntroRecording11.png", "IntroRecording12.png"};
    static constexpr double kMenuSlideSeconds = 0.3;
    static constexpr double kBannerFadeSeconds = 0.5;
    static constexpr double kButtonFadeInSeconds = 1.2;
    static constexpr double kCircleTurnSeconds = 10.0;
    static constexpr int kNotificationCheckMs = 3000;
    // A banner duration outside [min, max] milliseconds becomes the default.
    static constexpr int kBannerMinMs = 1000;
    static constexpr int kBannerMaxMs = 30000;
    static constexpr int kBannerDefaultMs = 4000;
    static constexpr const char* kConsoleMarker = "---------- Sivarond ----------";
    static constexpr const char* kBannerTapLog = "Banner tapped";
    static constexpr const char* kFirstStartFailedLog = "The first start could not be checked: ";
    // The circle starts turning again whenever the app becomes active.
    static constexpr const char* kObservedNotification = platform::NotificationCenter::kApplicationDidBecomeActive;

    IntroSceneViewController() = default;
    ~IntroSceneViewController() override;

    bool PrefersStatusBarHidden() const override;
    void ViewDidLoad() override;
    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;
    // Covered by another screen: the session stops (see Session).
    void ViewWillDisappear(bool animated) override;
    void ViewDidDisappear(bool animated) override;

    // The recording animation's 12 frames from the resources (a missing one is left out).
    static std::vector<platform::graphics::ImagePtr> LoadCircleFrames();

    // The slide-out menu. SlideMenu(false) opens a closed menu flush with the
    // right edge and closes an open one; SlideMenu(true) moves it right by its
    // width, whatever its place.
    void SlideMenu(bool close);
    void OpenMenu() { SlideMenu(false); }
    void CloseMenu() { SlideMenu(true); }

    // Fades the banner in (filled from the notification record, with its
    // auto-hide timer) or out; ShowNotification(true) always hides it.
    void ShowNotification(bool hide);
    // The banner's tap: opens the record's link when it is one of ours, else hides the banner.
    void OpenNotificationLink();
    // Opens a web page in the desktop's browser; tells the user when none could be opened.
    void OpenPage(const std::string& url);
    void FadeInNotificationButton();
    // Shows the first-run alert; returns while it waits for the user.
    void ShowFirstStartAlert();
    void PerformStartSegue();
    // (Re)starts the circle's endless turn, once every 10 seconds.
    void StartCircleRotation();
    void WriteConsoleMarker();

    int FirstStartFlag() const { return firstStartFlag_; }
    void SetFirstStartFlag(int value) { firstStartFlag_ = value; }

    // Actions.
    void btnToggleMenuAction(QObject* sender);
    void btnNotificationAction(QObject* sender);
    void btnStartAppAction(QObject* sender);
    void btnStartBirdIndex(QObject* sender);
    void btnOpenOstrelundURL(QObject* sender);
    void btnOpenPromoURL(QObject* sender);
    void btnStartBirdSpottings(QObject* sender);
    void btnClickLogoAction(QObject* sender);
    void btnRecordAction(QObject* sender);

    // Outlets, wired by the storyboard when the view loads.
    std::unique_ptr<platform::ui::Button> btnBirdIndexOutlet;
    std::unique_ptr<platform::ui::Button> btnMySpottingsOutlet;
    std::unique_ptr<platform::ui::Button> btnNotification;
    std::unique_ptr<platform::ui::Button> btnSivarondLogoOutlet;
    std::unique_ptr<platform::ui::ImageView> circleImage;
    std::unique_ptr<platform::ui::ImageView> NotificationImageViewTypeOutlet;
    std::unique_ptr<platform::ui::Label> NotificationLabelOutlet;
    std::unique_ptr<platform::ui::ImageView> statusBackgroundImage;
    std::unique_ptr<platform::ui::Label> statusInfoLabel;
    std::unique_ptr<platform::ui::View> viewMenu;
    std::unique_ptr<platform::ui::View> ViewNotificationOutlet;

    void ReleaseDesignerOutlets();

    static std::vector<platform::ui::OutletBinding> OutletTable();
    static std::vector<platform::ui::ActionBinding> ActionTable();

    // ===== Recording session (defined in IntroSceneSession.cpp) =====
    // The record button drives a recognition::RecordingSession; the screen
    // shows what it reports through IntroSceneSessionHooks. The session stops
    // when another screen covers this one, so that its result or alert never
    // shows over a screen the user went on to, and no two sessions record at
    // once; it closes with the screen, so no late answer reaches a screen that
    // is gone.

    static constexpr const char* kIdleStatusText = "Tap the button and hold the phone towards the singing bird";
    static constexpr const char* kRecordingStatusText = "Recording... aim at the singing bird";
    static constexpr const char* kStatusTextA = "Still listening: the song is being compared";
    static constexpr const char* kStatusTextB = "Keep recording, the next try is on its way";
    static constexpr const char* kResultSceneIdentifier = "ResultViewController";
    static constexpr const char* kDeclineButtonText = "No, thanks";
    static constexpr const char* kKeptSpottingName = "Unrecognised bird";
    static constexpr const char* kKeepLog = "Keeping the unrecognised recording as a spotting";
    static constexpr const char* kOfferFailedLog = "Keeping the recording failed: ";
    static constexpr const char* kScreenMissingLog = "Screen missing: ";
    static constexpr const char* kNoBrowserLog = "No web browser could open ";
    static constexpr const char* kNoBrowserButton = recognition::RecordingSession::kCommonButtonText;

    recognition::RecordingSession& Session() { return *session_; }

    // The session's steps under their own names (see RecordingSession).
    void CreateRecordingFileName();
    void StartRecording();
    void ResetRecorders();
    void StartRecorder(int32_t slot);
    void StopRecording();
    void StopRecorder(int32_t slot);
    void StartRecordingAnimation();
    void StopRecordingTimer();
    void OnSlotTimer();
    void OnSecondTick();
    void RecognizeRecorder(int32_t slot, bool manual);
    // After a failed request: stops the session and offers to keep the
    // recording as a spotting, with `message` saying what failed; returns
    // once the alert shows.
    void OfferSaveAsSpotting(const std::string& message);
    // Plays the recording sent last.
    void PlayRecording();
    // The result screen over the navigation controller, without animation.
    void PresentResult();

private:
    platform::dispatch::Task<void> OfferToKeepRecording(std::string message);

    std::unique_ptr<IntroSceneSessionHooks> sessionHooks_ = std::make_unique<IntroSceneSessionHooks>(*this);
    // Declared after its hooks: it closes before they go.
    std::unique_ptr<recognition::RecordingSession> session_ =
        std::make_unique<recognition::RecordingSession>(*sessionHooks_, this, recognition::RecordingSession::Settings{});
    // ===== End of the recording session =====

private:
    // Timer ticks: on a timer thread; they hand their view work to the main thread.
    void OnNotificationTimer(platform::dispatch::Timer* timer);
    void OnNotificationHideTimer(platform::dispatch::Timer* timer);
    // Performs a segue of this scene; when the storyboard has none yet, says so and goes on.
    void PerformSegueIfPresent(const char* identifier);

    // Timers belong to the screen (MakeTimer); these name the current ones. Main thread only.
    platform::dispatch::Timer* NotificationTimer = nullptr;
    platform::dispatch::Timer* NotificationHideTimer = nullptr;
    // Attached to the views, which own them.
    platform::ui::SwipeGestureRecognizer* SwipeRightRecognizer = nullptr;
    platform::ui::SwipeGestureRecognizer* SwipeLeftRecognizer = nullptr;
    platform::ui::TapGestureRecognizer* BannerTapRecognizer = nullptr;
    platform::NotificationCenter::ObserverToken AppObserver = 0;
    int firstStartFlag_ = 0;
};

}  // namespace screens
