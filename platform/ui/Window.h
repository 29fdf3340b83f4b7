#pragma once

#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QGraphicsProxyWidget;
class QGraphicsScene;
class QGraphicsView;
class QWidget;

namespace platform::ui {

class ViewController;

// The app's one window: a phone-sized canvas of 320 × 568 points, scaled to
// fit the desktop window with its aspect kept. It shows the root screen and,
// stacked over it, the screens presented modally.
class Window {
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 568;
    static constexpr double kMaxInitialScale = 2.0;

    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The most recently shown window that still exists, or null.
    static Window* Current();
    // The window whose canvas holds `widget`, or null.
    static Window* Of(const QWidget* widget);

    void SetRootViewController(std::shared_ptr<ViewController> root);
    ViewController* RootViewController() const;
    // The screen on top of the presentation stack (the root when none is presented).
    ViewController* TopViewController() const;

    void SetTitle(const std::string& title);
    void Show();
    bool IsShown() const { return shown_; }
    // Runs `callback` once, after the window has first been painted.
    void OnFirstFrame(std::function<void()> callback);

    QWidget* Canvas() const;          // the 320 × 568 content, unscaled
    // Device pixels per point at which the desktop window shows the canvas now.
    double Scale() const;
    QWidget* NativeWindow() const;    // the desktop window around it

private:
    friend class ViewController;
    struct Entry {
        std::shared_ptr<ViewController> screen;
    };

    void Present(std::shared_ptr<ViewController> screen, bool animated, std::function<void()> completion);
    // Dismisses the entry at `index` and every one above it.
    void DismissFrom(std::size_t index, bool animated, std::function<void()> completion);
    // The stack index of the entry whose screen is `container`, or -1.
    int IndexOf(const ViewController* container) const;
    const std::vector<Entry>& Stack() const { return stack_; }
    void Place(ViewController& screen);
    void RaiseAlerts();
    void FitToWindow();

    std::unique_ptr<QGraphicsScene> scene_;
    std::unique_ptr<QGraphicsView> view_;
    QPointer<QWidget> canvas_;
    QGraphicsProxyWidget* proxy_ = nullptr;
    std::vector<Entry> stack_;
    bool shown_ = false;
    std::vector<std::function<void()>> firstFrame_;
    bool painted_ = false;
};

}  // namespace platform::ui
