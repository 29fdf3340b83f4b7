#pragma once

#include "platform/LaunchOptions.h"
#include "platform/dispatch/VirtualScheduler.h"
#include "platform/ui/ViewController.h"
#include "support/AnalyticsCapture.h"
#include "support/TempDocumentsFolder.h"
#include "support/TestRecognitionService.h"
#include "support/WindowMouse.h"

#include <QPointF>
#include <QSize>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QWidget;

namespace screens {
class NoticePresenter;
}

namespace platform::ui {
class PickerView;
class Storyboard;
class View;
class Window;
}  // namespace platform::ui

namespace testing_support {

// The app's screens as a user meets them, for screen tests and screenshots:
// the app's storyboard and screen classes, a shown window, a virtual clock as
// the platform's scheduler, the test recognition service as the app's service,
// analytics captured, a fresh documents folder whose settings only say that
// the app has been started before (no first-run alert; a test of the first
// start sets the start screen's key back to 0) and fresh process-wide
// singletons; plus the user's steps (tap, drag, let time pass, answer an
// alert). Taps, drags and the wheel are mouse events at points of the window,
// delivered to the window's view as the user's mouse delivers them.
// A step that a user could not take (tapping a hidden button, pressing a
// button of an alert that is not there) throws std::logic_error.
class ScreenHarness {
public:
    static constexpr std::chrono::milliseconds kWait{10000};
    // Slice of virtual time after which Advance runs the main-thread work posted so far.
    static constexpr std::chrono::milliseconds kAdvanceStep{10};

    // An alert as the user sees it.
    struct Alert {
        std::vector<std::string> texts;    // title and message, when not empty
        std::vector<std::string> buttons;  // in order, left to right or top to bottom
        friend bool operator==(const Alert&, const Alert&) = default;
    };

    ScreenHarness();
    // The same, with the launch options changed before any service reads them
    // (another service address, a song as the microphone).
    explicit ScreenHarness(const std::function<void(platform::LaunchOptions&)>& adjustOptions);
    ~ScreenHarness();
    ScreenHarness(const ScreenHarness&) = delete;
    ScreenHarness& operator=(const ScreenHarness&) = delete;

    // Shows a new window whose root is the storyboard's initial scene, or the
    // scene `identifier`, and runs the work its appearance posted.
    void ShowInitialScene();
    void ShowScene(const std::string& identifier);

    // The screen the user sees: the top of the window's presentation stack, or
    // the top screen of the navigation controller there. Null before a scene shows.
    platform::ui::ViewController* TopScreen() const;
    template <class Screen>
    Screen* TopScreenAs() const {
        return dynamic_cast<Screen*>(TopScreen());
    }
    // Runs main-thread work and Qt events (animated transitions take real
    // time) until a `Screen` is on top and has appeared; null on time-out.
    template <class Screen>
    Screen* WaitForTopScreen(std::chrono::milliseconds timeout = kWait) {
        Screen* screen = nullptr;
        WaitUntil([&] {
            screen = TopScreenAs<Screen>();
            return screen && screen->AppearanceState() == platform::ui::ViewController::Appearance::Appeared;
        }, timeout);
        return screen && screen->AppearanceState() == platform::ui::ViewController::Appearance::Appeared ? screen
                                                                                                      : nullptr;
    }

    // A slow drag, after which the finger lifts; a quick one, a flick.
    static constexpr std::chrono::milliseconds kDragTime{600};
    static constexpr std::chrono::milliseconds kSwipeTime{120};

    // Taps a button as the user would, in its centre, then runs the work that
    // posted. The button must be one the user can reach: shown, enabled, not
    // transparent, inside the visible part of the window and not covered.
    void Tap(const platform::ui::View& outlet);
    // A button of the top screen, by its object name in the layout.
    void Tap(const std::string& objectName);
    // Taps the window at `at`, in the points of the phone's screen.
    void Tap(QPointF at);
    // Drags slowly (over kDragTime) or swipes quickly (over kSwipeTime) from
    // `from` to `to`, in the points of the phone's screen, then runs the work
    // that posted.
    void Drag(QPointF from, QPointF to);
    void Swipe(QPointF from, QPointF to);
    // Resizes the desktop window; the phone's screen is scaled to fit it.
    void ResizeWindow(QSize size);
    // The mouse on the window, for steps finer than these.
    WindowMouse Mouse() const;

    // Turns the picker's wheel by `rows` (positive: down the list) with the
    // mouse wheel, as the user would, and waits until it rests.
    void TurnPicker(const platform::ui::PickerView& picker, int rows);

    // Moves the virtual clock on by `by` in slices of kAdvanceStep, running the
    // main-thread work posted in each slice before the next one starts.
    void Advance(std::chrono::milliseconds by);
    // Runs posted main-thread work and Qt events until no more is posted.
    void RunPending();
    // Runs main-thread work and Qt events until `done` holds, for work on
    // other threads (requests to the test service) and real-time animations.
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kWait);

    // The alert shown on top, or none.
    std::optional<Alert> ShownAlert() const;
    // Runs pending work until an alert shows; false on time-out.
    bool WaitForAlert(std::chrono::milliseconds timeout = kWait);
    // Presses button `index` of the alert on top and runs the work that posted;
    // returns the alert as it was.
    Alert PressAlertButton(int index);
    // The next alert that shows is answered with button `index` (as soon as
    // main-thread work runs after it shows). Calls queue up, one per alert.
    void AnswerNextAlert(int index);
    // The alerts answered through AnswerNextAlert, oldest first.
    const std::vector<Alert>& AnsweredAlerts() const { return answered_; }

    platform::ui::Window& Window() const { return *window_; }
    const platform::ui::Storyboard& Storyboard() const { return *storyboard_; }

private:
    // Resets every process-wide singleton and service before the doubles are
    // made and again after they are gone; keeps the launch options.
    class CleanSlate {
    public:
        CleanSlate();
        ~CleanSlate();

    private:
        platform::LaunchOptions saved_;
    };
    class AlertWatcher;

    void Show(std::shared_ptr<platform::ui::ViewController> root);
    QWidget* TopAlert() const;
    // Why a user could not tap `button` now, or none when they could.
    std::optional<std::string> Unreachable(QAbstractButton* button) const;
    void Press(QWidget* alert, int index);
    void AlertShown(QWidget* alert);

    CleanSlate cleanSlate_;

public:
    TempDocumentsFolder documents;
    TestRecognitionService service;
    AnalyticsCapture analytics;
    std::shared_ptr<platform::dispatch::VirtualScheduler> clock =
        std::make_shared<platform::dispatch::VirtualScheduler>();

private:
    std::shared_ptr<platform::ui::Storyboard> storyboard_;
    std::unique_ptr<AlertWatcher> alertWatcher_;
    std::deque<int> answers_;
    std::vector<Alert> answered_;
    std::unique_ptr<platform::ui::Window> window_;
    std::unique_ptr<screens::NoticePresenter> notices_;  // as the app has, with the window
};

}  // namespace testing_support
