/*
 * Runs the start screen around its recording session: the side menu, the notification banner, the
 * turning circle, the first-start greeting and the ways to other screens and web pages. Loading
 * the view attaches the gestures and the app observer; each appearance then resets the status line
 * and banner, checks for a first start, restarts the circle and looks for a notification record.
 * That record, kept in the user settings, drives both the button and the banner. Timer ticks
 * arrive on a timer thread and post their view work to the main thread, where the current timer
 * pointers are compared and cleared. Leaving the screen stops the session and pushes the menu out.
 */
#include "screens/recording/IntroSceneViewController.h"

#include "core/analytics/AnalyticsTracker.h"
#include "core/settings/SettingsStore.h"
#include "core/settings/UserSettings.h"
#include "core/support/Logger.h"
#include "platform/Files.h"
#include "platform/NotificationCenter.h"
#include "platform/Platform.h"
#include "platform/UrlOpener.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/Timer.h"
#include "platform/ui/storyboard/StoryboardError.h"
#include "platform/ui/gestures/SwipeGestureRecognizer.h"
#include "platform/ui/gestures/TapGestureRecognizer.h"
#include "platform/ui/views/ViewAnimation.h"
#include "platform/ui/Window.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>

namespace screens {

using platform::dispatch::MainThread;
using platform::dispatch::Timer;
using platform::ui::Action;
using platform::ui::AnimationCurve;
using platform::ui::Outlet;
using platform::ui::ViewAnimation;

namespace {

// An endless repeat: the largest single-precision value.
constexpr double kEndless = 3.4028235e38;

}  // namespace

IntroSceneViewController::~IntroSceneViewController() {
    // The observer's handler captures this, so it has to be unregistered before the screen goes.
    platform::NotificationCenter::Default().RemoveObserver(AppObserver);
    // The session is a member and outlives this body; from here on its hooks find null outlets and
    // return.
    ReleaseDesignerOutlets();
}

bool IntroSceneViewController::PrefersStatusBarHidden() const { return ViewController::PrefersStatusBarHidden(); }

std::vector<platform::graphics::ImagePtr> IntroSceneViewController::LoadCircleFrames() {
    // Decoded when the animation first shows them: a launch that records
    // nothing decodes none of them.
    std::vector<platform::graphics::ImagePtr> frames;
    // A picture that fails to load is logged and skipped, so the rest keep their order: with one
    // missing, the cycle runs through 11.
    for (const char* name : kCircleFrameNames) {
        if (auto frame = platform::graphics::Image::FromFileWhenUsed(platform::Files::Resource(name)))
            frames.push_back(std::move(frame));
        else
            core::Logger::Log(std::string("Missing animation picture ") + name);
    }
    return frames;
}

// ---- life cycle ----

void IntroSceneViewController::ViewDidLoad() {
    ViewController::ViewDidLoad();
    circleImage->SetAnimationImages(LoadCircleFrames());
    using Swipe = platform::ui::SwipeGestureRecognizer;
    // A local handle is enough, since the recognizers stay with the view they are added to. The
    // pointers kept below do not own them.
    platform::ui::View main(View());
    // A right swipe with the menu already closed pushes it a further width to the right; SlideMenu
    // allows for that when it next opens.
    SwipeRightRecognizer = main.AddGestureRecognizer(
        std::make_unique<Swipe>(Swipe::Direction::Right, [this] { CloseMenu(); }));
    // This is the same toggle as the menu button, so a left swipe over an open menu closes it.
    SwipeLeftRecognizer = main.AddGestureRecognizer(
        std::make_unique<Swipe>(Swipe::Direction::Left, [this] { OpenMenu(); }));
    BannerTapRecognizer = ViewNotificationOutlet->AddGestureRecognizer(
        std::make_unique<platform::ui::TapGestureRecognizer>([this] { OpenNotificationLink(); }));
    // Posted on the main thread; the registration ends with the screen.
    AppObserver = platform::NotificationCenter::Default().AddObserver(
        kObservedNotification, [this](const std::string& name) {
            core::Logger::Log("Notification " + name + ": the circle turns again");
            StartCircleRotation();
        });
}

// Puts the screen in its idle state before it is seen. The banner's alpha must be exactly 0 here,
// because ShowNotification takes that value to mean hidden.
void IntroSceneViewController::ViewWillAppear(bool animated) {
    ViewController::ViewWillAppear(animated);
    statusInfoLabel->SetText(kIdleStatusText);
    statusBackgroundImage->SetHidden(true);
    btnNotification->SetAlpha(0.0);
    ViewNotificationOutlet->SetAlpha(0.0);
}

void IntroSceneViewController::ViewDidAppear(bool animated) {
    ViewController::ViewDidAppear(animated);
    core::AnalyticsTracker::TrackScreen(kScreenName);
    try {
        // The stored value is copied to the member, which the test below reads; the alert's answer
        // later changes both.
        SetFirstStartFlag(core::SettingsStore::Instance().GetInt(kFirstStartKey));
        if (FirstStartFlag() == 0) {
            // The segue is performed before the alert is asked for. The alert does not hold this
            // method up: the circle and the notification check go ahead while it waits for the
            // user.
            PerformStartSegue();
            ShowFirstStartAlert();
        }
    } catch (const std::exception& e) {
        core::Logger::Log(std::string(kFirstStartFailedLog) + e.what());
    }
    // Outside the try block, so that a failed first-start check still leaves the circle turning.
    StartCircleRotation();
    // With a record the button fades in at once, and the banner opens by itself only if the record
    // is still pending. A record found by the later check brings in the button alone.
    if (auto record = core::UserSettings::Instance().Notification()) {
        FadeInNotificationButton();
        if (record->Pending) ShowNotification(false);
    } else {
        // A record may come a little later; look once more.
        auto timer = std::make_shared<Timer*>();
        *timer = &MakeTimer(std::chrono::milliseconds(kNotificationCheckMs), [this, timer] { OnNotificationTimer(*timer); });
        // An earlier appearance may have left its timer waiting. It is disposed of before the
        // pointer is replaced, and the new one starts only once it is the current timer.
        if (NotificationTimer) NotificationTimer->Dispose();
        NotificationTimer = *timer;
        NotificationTimer->Start();
    }
}

void IntroSceneViewController::ViewWillDisappear(bool animated) {
    ViewController::ViewWillDisappear(animated);
    // Stops the session before the next screen is in place, so no result or alert of this one
    // appears over it.
    Session().Cover();
}

void IntroSceneViewController::ViewDidDisappear(bool animated) {
    ViewController::ViewDidDisappear(animated);
    // Moves the menu right even if it was closed, so it can end up several widths beyond the edge.
    CloseMenu();
}

// ---- menu ----

void IntroSceneViewController::SlideMenu(bool close) {
    const platform::ui::Point centre = viewMenu->Center();
    const double menuWidth = viewMenu->Frame().Width;
    // The position is worked out from the menu's left edge, because the edge tells open from
    // closed: at or beyond the screen's width means closed.
    const double left = std::trunc(centre.X - menuWidth / 2);
    const double screen = std::trunc(double(platform::ui::Window::kWidth));
    const double width = std::trunc(menuWidth);
    // One width to the right is the move for closing, whether asked for by close or by toggling an
    // open menu.
    double offset = width;
    // With a screen 400 wide and a menu 200 wide centred at 700, left is 600 and the offset is
    // -(200 + 200) = -400. The centre lands at 300, so the menu covers 200 to 400. Toggling again
    // finds left at 200, below 400, and moves it by +200, just out of view.
    if (!close && left >= screen) {
        // Flush with the right edge, however far beyond it the menu was.
        offset = -((left - screen) + width);
        core::AnalyticsTracker::TrackFixedEvent3();
    }
    std::ostringstream line;
    line << "Menu centre at x " << centre.X << ", moving by " << offset;
    core::Logger::Log(line.str());
    // The block holds references to locals of this call, so Animate must be done with it by the
    // time it returns.
    ViewAnimation::Animate(kMenuSlideSeconds, AnimationCurve::EaseInOut,
                           [&] { viewMenu->SetCenter({centre.X + offset, centre.Y}); });
}

// ---- banner ----

void IntroSceneViewController::ShowNotification(bool hide) {
    // Hidden is the default outcome, so calling with false works as a toggle: a visible banner, or
    // a hidden one without a record, ends at alpha 0.
    double target = 0.0;
    try {
        auto record = core::UserSettings::Instance().Notification();
        if (ViewNotificationOutlet->Alpha() == 0.0 && !hide && record) {
            record->Pending = false;
            // Set before the banner is filled: if a later step throws, for instance while its
            // picture loads, the banner still fades in.
            target = 1.0;
            // Durations out of range are replaced, not clamped: 500 ms becomes 4000, not 1000,
            // while 1000 and 30000 themselves are kept.
            if (record->DurationMs < kBannerMinMs || record->DurationMs > kBannerMaxMs)
                record->DurationMs = kBannerDefaultMs;
            // The handler needs the timer that MakeTimer has yet to return. The shared box is
            // captured first and filled before Start, so the handler finds the pointer in it when
            // it runs.
            auto timer = std::make_shared<Timer*>();
            *timer = &MakeTimer(std::chrono::milliseconds(record->DurationMs),
                                [this, timer] { OnNotificationHideTimer(*timer); });
            if (NotificationHideTimer) NotificationHideTimer->Dispose();
            NotificationHideTimer = *timer;
            NotificationHideTimer->Start();
            NotificationLabelOutlet->SetText(record->Text);
            NotificationImageViewTypeOutlet->SetImage(
                platform::graphics::Image::FromFile(platform::Files::Resource(record->GetTypeImageName())));
        }
    } catch (const std::exception&) {
        core::Logger::Log("");
    }
    ViewAnimation::Animate(kBannerFadeSeconds, AnimationCurve::EaseInOut,
                           [&] { ViewNotificationOutlet->SetAlpha(target); });
}

void IntroSceneViewController::OnNotificationHideTimer(Timer* timer) {
    // One tick is all that is wanted, so the timer is stopped before any work is passed on.
    timer->Stop();
    MainThread::Post(this, [this, timer] {
        // The button may have hidden the banner and started another timer meanwhile.
        if (NotificationHideTimer == timer) {
            // Cleared before hiding, so that the button no longer sees a running timer and its
            // next press can show the banner again.
            NotificationHideTimer = nullptr;
            ShowNotification(true);
        }
        timer->Dispose();
    });
}

void IntroSceneViewController::OnNotificationTimer(Timer* timer) {
    timer->Stop();
    // Only the yes or no goes to the main thread; the record itself is read afresh when the banner
    // is shown.
    const bool arrived = core::UserSettings::Instance().Notification() != nullptr;
    MainThread::Post(this, [this, timer, arrived] {
        if (arrived) FadeInNotificationButton();
        // A later appearance may have put its own timer here, and that one must stay current.
        if (NotificationTimer == timer) NotificationTimer = nullptr;
        timer->Dispose();
    });
}

void IntroSceneViewController::FadeInNotificationButton() {
    ViewAnimation::Animate(kButtonFadeInSeconds, AnimationCurve::EaseInOut, [&] { btnNotification->SetAlpha(1.0); });
}

void IntroSceneViewController::OpenNotificationLink() {
    core::Logger::Log(kBannerTapLog);
    auto record = core::UserSettings::Instance().Notification();
    if (!record) return;  // the banner cannot be shown without one
    core::AnalyticsTracker::TrackEventWithText(record->Text);
    // Url is dereferenced without a test, so LinkContainsMarker must be true only for a record
    // that has one. Otherwise the tap calls the toggle, which hides the visible banner.
    if (record->LinkContainsMarker())
        OpenPage(*record->Url);
    else
        ShowNotification(false);
}

void IntroSceneViewController::btnNotificationAction(QObject*) {
    // A running hide timer stands for a banner on show. Without one the press goes to the toggle;
    // with one the banner is hidden early.
    if (!NotificationHideTimer || !NotificationHideTimer->Enabled()) {
        core::AnalyticsTracker::TrackFixedEvent4();
        ShowNotification(false);
    } else {
        core::AnalyticsTracker::TrackFixedEvent5();
        // The pointer is cleared first, so a tick already posted by this timer no longer matches
        // and cannot hide a banner shown later.
        Timer* timer = std::exchange(NotificationHideTimer, nullptr);
        timer->Stop();
        ShowNotification(true);
        timer->Dispose();
    }
}

// ---- circle ----

void IntroSceneViewController::StartCircleRotation() {
    // A full turn of 2 pi radians in 10 seconds is 36 degrees a second. It ends at the angle where
    // it began, so the repeats join without a jump.
    circleImage->StartRotation(2 * std::numbers::pi, kCircleTurnSeconds, kEndless);
}

// ---- first start ----

void IntroSceneViewController::ShowFirstStartAlert() {
    // The screen is passed as a parameter, not captured: parameters are copied into the coroutine,
    // while captures would live in the temporary lambda object, gone by the time the alert is
    // answered.
    platform::dispatch::FireAndForget([](IntroSceneViewController* self) -> platform::dispatch::Task<void> {
        const int pressed = co_await self->ShowAlert(kFirstStartAlertTitle, kFirstStartAlertMessage,
                                                     {kFirstStartAlertButton});
        // Only the alert's own button, index 0, ends the first start. Any other result leaves the
        // setting alone, so the segue and the alert come again at the next appearance.
        if (pressed != 0) co_return;
        core::SettingsStore::Instance().SetInt(kFirstStartKey, -1);
        self->SetFirstStartFlag(-1);
    }(this));
}

void IntroSceneViewController::PerformStartSegue() { PerformSegueIfPresent(kFirstStartSegue); }

// ---- navigation and actions ----

void IntroSceneViewController::PerformSegueIfPresent(const char* identifier) {
    try {
        // Only a StoryboardError is caught here; other exceptions go on to the caller, which in
        // ViewDidAppear logs them.
        PerformSegue(identifier, this);
    } catch (const platform::ui::StoryboardError& e) {
        core::Logger::Log(std::string(kScreenMissingLog) + identifier + ": " + e.what());
    }
}

void IntroSceneViewController::WriteConsoleMarker() { core::Logger::Log(kConsoleMarker); }

void IntroSceneViewController::btnToggleMenuAction(QObject*) { SlideMenu(false); }
// These handlers do nothing, yet ActionTable still lists them under their names.
void IntroSceneViewController::btnStartAppAction(QObject*) {}
void IntroSceneViewController::btnStartBirdIndex(QObject*) {}

void IntroSceneViewController::OpenPage(const std::string& url) {
    // The alert is reached only when the opener reports failure. The opener itself is not tested,
    // so the platform must have one registered.
    if (platform::Platform::Instance().Get<platform::UrlOpener>()->Open(url)) return;
    core::Logger::Log(kNoBrowserLog + url);
    platform::dispatch::FireAndForget(
        ShowAlert(platform::UrlOpener::kNoBrowserTitle, platform::UrlOpener::kNoBrowserMessage, {kNoBrowserButton}));
}

void IntroSceneViewController::btnOpenOstrelundURL(QObject*) {
    core::AnalyticsTracker::TrackScreen(kWebsiteScreenName);
    OpenPage(kWebsiteUrl);
}

void IntroSceneViewController::btnOpenPromoURL(QObject*) {
    core::AnalyticsTracker::TrackScreen(kPromoScreenName);
    OpenPage(kPromoUrl);
}

void IntroSceneViewController::btnStartBirdSpottings(QObject*) { PerformSegueIfPresent(kSpottingListSegue); }
void IntroSceneViewController::btnClickLogoAction(QObject*) {}

void IntroSceneViewController::ReleaseDesignerOutlets() {
    btnNotification.reset();
    btnSivarondLogoOutlet.reset();
    circleImage.reset();
    NotificationImageViewTypeOutlet.reset();
    NotificationLabelOutlet.reset();
    statusBackgroundImage.reset();
    statusInfoLabel.reset();
    viewMenu.reset();
    ViewNotificationOutlet.reset();
    btnMySpottingsOutlet.reset();
    btnBirdIndexOutlet.reset();
}

std::vector<platform::ui::OutletBinding> IntroSceneViewController::OutletTable() {
    using Self = IntroSceneViewController;
    // The compiler checks the member pointers but not the strings. A renamed outlet needs its
    // string kept in step with the name the storyboard uses.
    return {
        Outlet("btnBirdIndexOutlet", &Self::btnBirdIndexOutlet),
        Outlet("btnMySpottingsOutlet", &Self::btnMySpottingsOutlet),
        Outlet("btnNotification", &Self::btnNotification),
        Outlet("btnSivarondLogoOutlet", &Self::btnSivarondLogoOutlet),
        Outlet("circleImage", &Self::circleImage),
        Outlet("NotificationImageViewTypeOutlet", &Self::NotificationImageViewTypeOutlet),
        Outlet("NotificationLabelOutlet", &Self::NotificationLabelOutlet),
        Outlet("statusBackgroundImage", &Self::statusBackgroundImage),
        Outlet("statusInfoLabel", &Self::statusInfoLabel),
        Outlet("viewMenu", &Self::viewMenu),
        Outlet("ViewNotificationOutlet", &Self::ViewNotificationOutlet),
    };
}

std::vector<platform::ui::ActionBinding> IntroSceneViewController::ActionTable() {
    using Self = IntroSceneViewController;
    // Each entry ties a name to a method that takes the sender; a new action needs a line here as
    // well as its method.
    return {
        Action("btnToggleMenuAction", &Self::btnToggleMenuAction),
        Action("btnNotificationAction", &Self::btnNotificationAction),
        Action("btnStartAppAction", &Self::btnStartAppAction),
        Action("btnStartBirdIndex", &Self::btnStartBirdIndex),
        Action("btnOpenOstrelundURL", &Self::btnOpenOstrelundURL),
        Action("btnOpenPromoURL", &Self::btnOpenPromoURL),
        Action("btnStartBirdSpottings", &Self::btnStartBirdSpottings),
        Action("btnClickLogoAction", &Self::btnClickLogoAction),
        Action("btnRecordAction", &Self::btnRecordAction),
    };
}

}  // namespace screens
