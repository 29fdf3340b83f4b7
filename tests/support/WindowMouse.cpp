/*
 * Turns canvas points into Qt mouse and wheel events on the view's viewport. The gestures are
 * built from Press, Move and Release, which go through Send. Delivery is synchronous, so handlers
 * have run when a call returns, and all instances share one clock, advanced before an event is
 * stamped.
 */
#include "support/WindowMouse.h"

#include "platform/ui/Window.h"

#include <QApplication>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QWheelEvent>

#include <stdexcept>

namespace testing_support {

namespace {

// Milliseconds, as the desktop stamps its events.
std::uint64_t clockMs = 1'000'000;

// A pause between two touches, long enough for the second press not to make a double click.
constexpr std::uint64_t kBetweenTouchesMs = 500;

}  // namespace

WindowMouse::WindowMouse(const platform::ui::Window& window)
    : view_(qobject_cast<QGraphicsView*>(window.NativeWindow())) {
    if (!view_) throw std::logic_error("WindowMouse: the window has no view");
}

QPoint WindowMouse::OnView(QPointF at) const { return view_->mapFromScene(at); }

QPoint WindowMouse::Lands(QPointF at) const {
    // Shows the rounding: at half size and unscrolled, x = 101 falls on 50.5, rounds to pixel 51
    // and maps back to 102.
    return view_->viewportTransform().inverted().map(QPointF(OnView(at))).toPoint();
}

QPointF WindowMouse::OnCanvas(const QWidget* widget, QPointF local) {
    const platform::ui::Window* window = platform::ui::Window::Of(widget);
    if (!window) throw std::logic_error("WindowMouse: the widget is not in a window");
    return widget->mapTo(window->Canvas(), local);
}

QPointF WindowMouse::Centre(const QWidget* widget) { return OnCanvas(widget, QRectF(widget->rect()).center()); }

// `button` is the one that changed and `held` is what is down afterwards: a press passes left for
// both, a release passes left and none.
void WindowMouse::Send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
    QWidget* viewport = view_->viewport();
    const QPointF local = OnView(at);
    QMouseEvent event(type, local, local, viewport->mapToGlobal(local), button, held, Qt::NoModifier);
    event.setTimestamp(clockMs);
    QApplication::sendEvent(viewport, &event);
}

void WindowMouse::Press(QPointF at) {
    clockMs += kBetweenTouchesMs;
    Send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
}

void WindowMouse::Move(QPointF at, std::chrono::milliseconds after) {
    // `after` must not be negative, or the shared clock would run backwards.
    clockMs += static_cast<std::uint64_t>(after.count());
    Send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
}

void WindowMouse::Release(QPointF at) {
    Send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

void WindowMouse::Hover(QPointF at) {
    clockMs += 16;
    Send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
}

void WindowMouse::Click(QPointF at) {
    Press(at);
    Release(at);
}

void WindowMouse::DoubleClick(QPointF at) {
    Click(at);
    clockMs += 100;
    // An event sent directly skips the desktop's double-click detection, so the type is given
    // outright, in place of a second press.
    Send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    Release(at);
}

void WindowMouse::Drag(QPointF from, QPointF to, std::chrono::milliseconds duration) {
    Press(from);
    // The last step lands exactly on `to`. The division drops fractions: 100 ms gives eight moves
    // of 12 ms, 96 in all.
    for (int step = 1; step <= kDragSteps; ++step) Move(from + (to - from) * step / kDragSteps, duration / kDragSteps);
    Release(to);
}

void WindowMouse::Wheel(QPointF at, int notches) {
    QWidget* viewport = view_->viewport();
    const QPointF local = OnView(at);
    // Qt counts 120 units to a notch, and negative values scroll down, so 2 notches send -240.
    QWheelEvent event(local, viewport->mapToGlobal(local), {}, {0, -120 * notches}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    event.setTimestamp(clockMs += kBetweenTouchesMs);
    QApplication::sendEvent(viewport, &event);
}

}  // namespace testing_support
