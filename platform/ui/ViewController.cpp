/*
 * Runs a screen from lazy view loading through appearance callbacks, presentation, segues and
 * alerts to teardown. Presentation goes through the container, which is the navigation controller
 * when there is one and otherwise the screen itself, because the window's stack is searched by
 * container. Appearance comes in pairs: BeginAppearance enters a transitional state and
 * EndAppearance settles it, both passing on to the visible child. The shared gone_ flag outlives
 * the screen, which lets a waiting ShowAlert notice that its owner has ended.
 */
#include "platform/ui/ViewController.h"

#include "platform/Log.h"
#include "platform/dispatch/Guard.h"
#include "platform/dispatch/OwnerGone.h"
#include "platform/dispatch/Timer.h"
#include "platform/ui/storyboard/ActionBinding.h"
#include "platform/ui/views/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/storyboard/OutletBinding.h"
#include "platform/ui/storyboard/Scene.h"
#include "platform/ui/storyboard/Segue.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "platform/ui/storyboard/StoryboardError.h"
#include "platform/ui/Window.h"

#include <QWidget>

#include <algorithm>
#include <iterator>

namespace platform::ui {

ViewController::ViewController() = default;

ViewController::~ViewController() {
    EndOwnedWork();  // for a screen not made by Make: the parts below are gone already
    // The weak pointer is null if the view was already destroyed, for example by its Qt parent,
    // and then this deletes nothing.
    delete view_.data();
}

void ViewController::EndOwnedWork() {
    // Makes a second call harmless. The flag goes up before the alerts close, so a ShowAlert that
    // resumes afterwards throws OwnerGone instead of returning an answer.
    if (*gone_) return;
    *gone_ = true;
    for (auto& timer : timers_) timer->Dispose();
    CloseAlerts();
}

dispatch::Timer& ViewController::MakeTimer(std::chrono::milliseconds period, std::function<void()> handler) {
    // Timers are held by pointer, so a returned reference stays valid when the vector grows.
    timers_.push_back(std::make_unique<dispatch::Timer>(period, std::move(handler)));
    return *timers_.back();
}

std::vector<OutletBinding> ViewController::OutletTable() { return {}; }
std::vector<ActionBinding> ViewController::ActionTable() { return {}; }

QWidget* ViewController::View() {
    // The loading flag breaks recursion: a LoadView that asks for View() gets null instead of
    // starting a second load. It is cleared on failure too, so a later call can try again.
    if (!view_ && !loadingView_) {
        loadingView_ = true;
        std::unique_ptr<QWidget> view;
        try {
            view = LoadView();
        } catch (...) {
            loadingView_ = false;
            throw;
        }
        loadingView_ = false;
        // Assigned before ViewDidLoad, so that handler can already call View().
        view_ = view.release();
        ViewDidLoad();
    }
    return view_.data();
}

std::unique_ptr<QWidget> ViewController::LoadView() {
    // A screen without a storyboard layout gets a blank widget of the window's size.
    if (storyboard_ && scene_ && !scene_->Layout.empty()) return storyboard_->LoadView(*this, *scene_);
    auto view = std::make_unique<QWidget>();
    view->resize(Window::kWidth, Window::kHeight);
    return view;
}

const std::string& ViewController::SceneIdentifier() const {
    // Static, so the returned reference stays valid for a screen without a scene.
    static const std::string none;
    return scene_ ? scene_->Identifier : none;
}

void ViewController::SetTitle(const std::string& title) {
    title_ = title;
    if (navigation_) static_cast<ViewController*>(navigation_)->TitleChanged(this);
}

platform::ui::Window* ViewController::Window() const {
    // When the screen's own view leads to no window, its navigation controller is asked.
    if (auto* window = platform::ui::Window::Of(view_.data())) return window;
    return navigation_ ? navigation_->Window() : nullptr;
}

ViewController* ViewController::Container() {
    if (navigation_) return navigation_;
    return this;
}

ViewController* ViewController::PresentedViewController() const {
    return const_cast<ViewController*>(this)->Container()->presented_;
}

ViewController* ViewController::PresentingViewController() const {
    return const_cast<ViewController*>(this)->Container()->presenting_;
}

namespace {
std::string Handler(const ViewController& screen, const char* handler) {
    return "ui: " + std::string(handler) + " of screen \"" + screen.SceneIdentifier() + "\"";
}
}  // namespace

void ViewController::BeginAppearance(bool appearing, bool animated) {
    // The child is picked before the handler runs, so a handler that changes the visible child
    // does not redirect this notification.
    ViewController* child = VisibleChild();
    if (appearing) {
        // Repeated calls in the same direction are ignored, but a reversal is accepted: a
        // Disappearing screen told to appear becomes Appearing, and EndAppearance then reports
        // only ViewDidAppear.
        if (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared) return;
        // Runs outside the guard and before the state changes, so a failed load reaches the caller
        // with appearance_ untouched.
        LoadViewIfNeeded();
        appearance_ = Appearance::Appearing;
        dispatch::RunGuarded(Handler(*this, "ViewWillAppear"), [&] { ViewWillAppear(animated); });
    } else {
        if (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared) return;
        appearance_ = Appearance::Disappearing;
        dispatch::RunGuarded(Handler(*this, "ViewWillDisappear"), [&] { ViewWillDisappear(animated); });
    }
    if (child) child->BeginAppearance(appearing, animated);
}

void ViewController::EndAppearance(bool animated) {
    // Finishes whichever transition was begun; without one, neither this screen nor its child is
    // notified.
    ViewController* child = VisibleChild();
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        dispatch::RunGuarded(Handler(*this, "ViewDidAppear"), [&] { ViewDidAppear(animated); });
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        dispatch::RunGuarded(Handler(*this, "ViewDidDisappear"), [&] { ViewDidDisappear(animated); });
    } else {
        return;
    }
    if (child) child->EndAppearance(animated);
}

bool ViewController::LoadForShowing(const char* how, ViewController& asking) {
    // Must be called inside a catch block, since std::current_exception() is empty elsewhere.
    const auto report = [&] {
        dispatch::ReportFailure(std::string("ui: ") + how + " screen \"" + SceneIdentifier() + "\"",
                                std::current_exception());
    };
    std::string reason;
    try {
        LoadViewIfNeeded();
        return true;
    } catch (const std::exception& e) {
        report();
        reason = e.what();
    } catch (...) {
        report();
    }
    // The user asked for it: they learn that it did not come, not only the log.
    dispatch::FireAndForget(asking.ShowAlert(kCannotOpenTitle, reason, {kCannotOpenButton}));
    // The alert goes on the asking screen because this one has no view to show. For an exception
    // not derived from std::exception the message is empty.
    return false;
}

void ViewController::CloseAlerts() {
    // The list is emptied before closing starts, so changes to alerts_ during a close cannot
    // disturb the loop.
    for (auto& alert : std::exchange(alerts_, {}))
        if (alert) alert->Close();
    // Screens in a navigation stack keep their own alerts, so each is asked in turn.
    if (auto* navigation = dynamic_cast<platform::ui::NavigationController*>(this))
        for (ViewController* child : navigation->ViewControllers()) child->CloseAlerts();
}

void ViewController::PresentViewController(std::shared_ptr<ViewController> screen, bool animated,
                                           std::function<void()> completion) {
    auto* window = Window();
    if (!window) {
        LogLine("ui: cannot present from a screen that is not in a window");
        return;
    }
    window->Present(std::move(screen), animated, std::move(completion));
}

void ViewController::DismissViewController(bool animated, std::function<void()> completion) {
    auto* window = Window();
    if (!window) return;
    ViewController* container = Container();
    const int index = window->IndexOf(container);
    if (index < 0) return;
    // What the container presented goes first; only without it does the container itself go. At
    // index 1 that passes 2 or 1 to DismissFrom. The bottom container with nothing presented
    // stays, and `completion` is not run.
    if (container->presented_)
        window->DismissFrom(static_cast<std::size_t>(index) + 1, animated, std::move(completion));
    else if (index > 0)
        window->DismissFrom(static_cast<std::size_t>(index), animated, std::move(completion));
}

void ViewController::PerformSegue(const std::string& identifier, QObject* sender) {
    if (!storyboard_ || !scene_)
        throw StoryboardError("", identifier, "segue \"" + identifier + "\" performed by a screen no storyboard made");
    const Scene::SegueLink* link = scene_->FindSegue(identifier);
    if (!link) throw StoryboardError(scene_->Identifier, identifier, "no segue \"" + identifier + "\"");

    if (link->Kind == SegueKind::Unwind) {
        ViewController* target = FindUnwindTarget(link->Destination);
        if (!target) {
            LogLine("ui: unwind segue \"" + identifier + "\" found no screen \"" + link->Destination + "\" to return to");
            return;
        }
        // Unwinding can release the last other reference to this screen, while `segue` still holds
        // a plain pointer to it.
        auto keep = shared_from_this();
        Segue segue(identifier, SegueKind::Unwind, this, target->shared_from_this());
        // Preparation, then the target's action, then the unwinding: the action can still read
        // results from this screen before it is taken away.
        PrepareForSegue(segue, sender);
        if (!link->Action.empty() && target->scene_) {
            if (const ActionBinding* action = target->scene_->Class.FindAction(link->Action); action && action->Unwind)
                action->Unwind(*target, segue);
        }
        Unwind(*target, link->Animated);
        return;
    }

    auto destination = storyboard_->InstantiateViewController(link->Destination);
    Segue segue(identifier, link->Kind, this, destination);
    // The destination is handed over before it is shown, so data can be passed to it here.
    PrepareForSegue(segue, sender);
    // A push from a screen outside any navigation controller falls back to presenting.
    if (link->Kind == SegueKind::Push && navigation_)
        navigation_->PushViewController(std::move(destination), link->Animated);
    else
        PresentViewController(std::move(destination), link->Animated);
}

ViewController* ViewController::FindUnwindTarget(const std::string& scene) {
    // Searches back the way the user came: down this navigation stack, then
    // through the screens under the presented ones.
    auto searchContainer = [&](ViewController* container, ViewController* below) -> ViewController* {
        if (auto* nav = dynamic_cast<platform::ui::NavigationController*>(container)) {
            // Walks from just under `below` to the root: with A, B, C and `below` = C it tries B,
            // then A. A null `below` is not found, so the walk starts at the top screen.
            auto screens = nav->ViewControllers();
            auto end = std::find(screens.begin(), screens.end(), below);
            for (auto it = std::make_reverse_iterator(end); it != screens.rend(); ++it)
                if ((*it)->SceneIdentifier() == scene) return *it;
        }
        // The asking screen is excluded, so it never unwinds to itself.
        if (container != this && container->SceneIdentifier() == scene) return container;
        return nullptr;
    };
    ViewController* container = Container();
    auto* window = Window();
    const int index = window ? window->IndexOf(container) : -1;
    if (auto* found = searchContainer(container, this)) return found;
    // The nearest container underneath comes first. With no window, or at the bottom of the stack,
    // the loop does not run.
    for (int i = index - 1; i >= 0; --i)
        if (auto* found = searchContainer(window->Stack()[i].screen.get(), nullptr)) return found;
    return nullptr;
}

void ViewController::Unwind(ViewController& target, bool animated) {
    ViewController* targetContainer = target.Container();
    const bool sameContainer = targetContainer == Container();
    // The pop is animated only within the shared container; otherwise the target's stack lies
    // under another container, and only the dismissal below is animated.
    if (auto* nav = target.navigation_; nav && nav->TopViewController() != &target)
        nav->PopToViewController(&target, animated && sameContainer);
    auto* window = Window();
    if (!window) return;
    const int index = window->IndexOf(targetContainer);
    // Dismisses only when something lies above the target's container: index 1 of 3 dismisses from
    // 2, while index 1 of 2 does nothing.
    if (index >= 0 && static_cast<std::size_t>(index) + 1 < window->Stack().size())
        window->DismissFrom(static_cast<std::size_t>(index) + 1, animated, {});
}

dispatch::Task<int> ViewController::ShowAlert(const std::string& title, const std::string& message,
                                              AlertButtons buttons) {
    // Nothing of the screen is touched after the co_await: it may be gone by then.
    const auto gone = gone_;
    if (*gone) throw dispatch::OwnerGone();
    auto* window = Window();
    // The window's canvas hosts the alert; outside a window the screen's own view does, and is
    // loaded if necessary.
    QWidget* host = window ? window->Canvas() : View();
    AlertView* alert = AlertView::Open(host, title, message, buttons.Titles());
    // Entries whose alert has been destroyed are dropped here, which keeps the list from growing
    // with each alert.
    std::erase_if(alerts_, [](const QPointer<AlertView>& open) { return open.isNull(); });
    alerts_.emplace_back(alert);
    const int answer = co_await alert->Answer();
    if (*gone) throw dispatch::OwnerGone();
    co_return answer;
}

}  // namespace platform::ui
