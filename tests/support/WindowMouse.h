#pragma once

#include <QEvent>
#include <QPoint>
#include <QPointF>

#include <chrono>
#include <cstdint>

class QGraphicsView;
class QWidget;

namespace platform::ui {
class Window;
}

namespace testing_support {

// The user's mouse on the app's window. Positions are points of the phone's
// canvas; each event goes to the desktop window's view at the pixel where that
// point shows, so it is scaled and handed on to the canvas as the user's own
// mouse is. Events carry time stamps from one clock that only moves forward:
// a drag spreads its moves over the time it is given.
class WindowMouse {
public:
    static constexpr int kDragSteps = 8;

    explicit WindowMouse(const platform::ui::Window& window);

    void Press(QPointF at);
    void Move(QPointF at, std::chrono::milliseconds after = std::chrono::milliseconds(16));  // button held
    void Release(QPointF at);
    // A move with no button held (the release happened where the window did not see it).
    void Hover(QPointF at);
    void Click(QPointF at);
    // Two clicks in quick succession, as the desktop reports them: the second press as a double click.
    void DoubleClick(QPointF at);
    // Press at `from`, move to `to` in kDragSteps over `duration`, release there.
    void Drag(QPointF from, QPointF to, std::chrono::milliseconds duration);
    // Turns the wheel by `notches` (positive: towards the user, down a list).
    void Wheel(QPointF at, int notches);

    // The canvas's point `at` in the pixels of the view's viewport.
    QPoint OnView(QPointF at) const;
    // The canvas's point that an event sent at `at` reaches: `at` moved to the
    // viewport's pixel grid and back, as Qt hands it on to a widget.
    QPoint Lands(QPointF at) const;
    // The point `local` of `widget` (by default its centre) in the canvas's points.
    static QPointF OnCanvas(const QWidget* widget, QPointF local);
    static QPointF Centre(const QWidget* widget);

private:
    void Send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held);

    QGraphicsView* view_;
};

}  // namespace testing_support
