#pragma once

#include <QEvent>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

class QMouseEvent;

namespace platform::ui {

class View;

// Watches the touches on a view and its subviews (on the desktop: a left-button
// press, the drag and the release) and runs its handler on the main thread
// when it recognises its gesture. It is attached with View::AddGestureRecognizer
// and lives as long as the view's widget. It only watches: the widgets under
// the touch get it too, unless the recognizer takes it over.
class GestureRecognizer : public QObject {
public:
    using Handler = std::function<void()>;

    explicit GestureRecognizer(Handler handler);
    ~GestureRecognizer() override;

    // The widget of the view it is attached to, or null.
    QWidget* ViewWidget() const { return view_.data(); }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

protected:
    // Whether a touch that lands on `touched` (the view or a subview) is watched.
    virtual bool Watches(const QWidget* /*touched*/) const { return true; }
    // The watched touch; positions are in the view's points.
    virtual void TouchBegan(QPointF /*at*/) {}
    virtual void TouchMoved(QPointF /*at*/) {}
    virtual void TouchEnded(QPointF /*at*/) {}

    // A widget that takes drags itself (to select text).
    static bool IsTextInput(const QWidget* widget);

    // Runs the handler on the main thread, after the current event; not at
    // all when the recognizer is gone by then.
    void Recognize();
    // The rest of the touch belongs to the recognizer: the widget under it
    // gets no more of it (a button under it is not clicked).
    void TakeOverTouch();

private:
    friend class View;
    class Router;

    void AttachTo(QWidget* view);
    // One delivery of a mouse event; true when the touch is taken over.
    bool Handle(QWidget* receiver, QEvent::Type type, QMouseEvent& event);

    Handler handler_;
    QPointer<QWidget> view_;
    QPointer<QWidget> touched_;
    bool tracking_ = false;
    bool takenOver_ = false;
    bool enabled_ = true;
};

}  // namespace platform::ui
