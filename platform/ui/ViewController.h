#pragma once

#include "platform/dispatch/Task.h"
#include "platform/ui/views/AlertButtons.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace platform::dispatch {
class Timer;
}

namespace platform::ui {

class AlertView;
class NavigationController;
class Segue;
class Storyboard;
class Window;
struct ActionBinding;
struct OutletBinding;
struct Scene;

// A screen: a root view (loaded from the scene's layout on first use), the
// five life-cycle handlers, segues, modal presentation and alerts. Screens are
// made by a storyboard, live in shared_ptrs and are used on the main thread.
// Work a screen owns (its timers and alerts) ends with it, never runs on it
// once it is gone.
class ViewController : public QObject, public std::enable_shared_from_this<ViewController> {
public:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    // The alert of a screen that asked for another one that could not be loaded.
    static constexpr const char* kCannotOpenTitle = "This page cannot be opened";
    static constexpr const char* kCannotOpenButton = "OK";

    ViewController();
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // A new screen whose owned work ends before any part of it is destroyed
    // (the storyboard makes every screen so): a timer tick running then is
    // waited for while the whole screen is still there.
    template <class Screen, class... Args>
    static std::shared_ptr<Screen> Make(Args&&... args) {
        return std::shared_ptr<Screen>(new Screen(std::forward<Args>(args)...), [](Screen* screen) {
            static_cast<ViewController*>(screen)->EndOwnedWork();
            delete screen;
        });
    }

    // The root view; the first call loads it, wires the outlets and runs ViewDidLoad.
    QWidget* View();
    bool IsViewLoaded() const { return !view_.isNull(); }
    void LoadViewIfNeeded() { View(); }

    virtual void ViewDidLoad() {}
    virtual void ViewWillAppear(bool /*animated*/) {}
    virtual void ViewDidAppear(bool /*animated*/) {}
    virtual void ViewWillDisappear(bool /*animated*/) {}
    virtual void ViewDidDisappear(bool /*animated*/) {}
    // Called on the source before a segue runs (for unwind: before the screens go).
    virtual void PrepareForSegue(Segue& /*segue*/, QObject* /*sender*/) {}
    virtual bool PrefersStatusBarHidden() const { return false; }

    Appearance AppearanceState() const { return appearance_; }

    // Runs the scene's segue `identifier`; StoryboardError when there is none.
    void PerformSegue(const std::string& identifier, QObject* sender);

    // Shows `screen` over everything in the window; `completion` runs once it is shown.
    void PresentViewController(std::shared_ptr<ViewController> screen, bool animated,
                               std::function<void()> completion = {});
    // Dismisses the screen this one presents (with all above it), or else this
    // screen itself when it was presented.
    void DismissViewController(bool animated, std::function<void()> completion = {});
    ViewController* PresentedViewController() const;
    ViewController* PresentingViewController() const;

    platform::ui::NavigationController* NavigationController() const { return navigation_; }
    std::shared_ptr<const platform::ui::Storyboard> Storyboard() const { return storyboard_; }
    const std::string& SceneIdentifier() const;
    // The window that shows this screen's view, or null.
    platform::ui::Window* Window() const;

    std::string Title() const { return title_; }
    void SetTitle(const std::string& title);

    // Shows an alert over the window with `buttons` in order; completes on the
    // main thread with the index of the pressed one. The alert belongs to this
    // screen: when the screen leaves its window (dismissed, popped, replaced)
    // or the window goes away, it closes and the task completes with −1; when
    // the screen is destroyed first, the task ends with dispatch::OwnerGone, so
    // a coroutine of the screen awaiting it unwinds without touching it.
    dispatch::Task<int> ShowAlert(const std::string& title, const std::string& message, AlertButtons buttons);

    // A repeating timer that belongs to this screen, not yet started: its
    // handler runs on a worker thread (see dispatch::Timer). When the screen is
    // released the timer is disposed, after a tick that is running then, so no
    // tick runs on a freed screen. Main thread only.
    dispatch::Timer& MakeTimer(std::chrono::milliseconds period, std::function<void()> handler);

    // A screen class hides these with its own tables (see OutletBinding.h, ActionBinding.h).
    static std::vector<OutletBinding> OutletTable();
    static std::vector<ActionBinding> ActionTable();

protected:
    // Makes the root view: the scene's layout, or an empty view.
    virtual std::unique_ptr<QWidget> LoadView();
    // The child whose appearance follows this screen's (containers only).
    virtual ViewController* VisibleChild() const { return nullptr; }
    virtual void TitleChanged(ViewController* /*child*/) {}

private:
    friend class platform::ui::NavigationController;
    friend class platform::ui::Storyboard;
    friend class platform::ui::Window;

    // Life-cycle steps; repeated or out-of-order calls are ignored. A handler
    // that throws is logged and the steps go on.
    void BeginAppearance(bool appearing, bool animated);
    void EndAppearance(bool animated);
    // Loads the view for showing it in a window; false when that failed, e.g.
    // ViewDidLoad threw, and the screen must not be shown: then the failure is
    // logged and `asking`, the screen the user was on, says so in an alert.
    bool LoadForShowing(const char* how, ViewController& asking);
    // The screen left its window: its alerts (and its children's) close.
    void CloseAlerts();
    // Disposes the timers and closes the alerts; the first call counts.
    void EndOwnedWork();
    // This screen, or the navigation controller that holds it.
    ViewController* Container();
    ViewController* FindUnwindTarget(const std::string& scene);
    void Unwind(ViewController& target, bool animated);

    QPointer<QWidget> view_;
    bool loadingView_ = false;
    Appearance appearance_ = Appearance::Disappeared;
    std::string title_;
    std::shared_ptr<const platform::ui::Storyboard> storyboard_;
    const Scene* scene_ = nullptr;
    platform::ui::NavigationController* navigation_ = nullptr;
    ViewController* presenting_ = nullptr;
    ViewController* presented_ = nullptr;
    std::shared_ptr<bool> gone_ = std::make_shared<bool>(false);  // set when the owned work ends
    std::vector<std::unique_ptr<dispatch::Timer>> timers_;
    std::vector<QPointer<AlertView>> alerts_;
};

}  // namespace platform::ui
