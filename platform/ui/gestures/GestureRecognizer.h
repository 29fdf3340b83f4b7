#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace platform::ui {

class TouchRouter;
class View;

// Watches the touches on a view and its subviews (on the desktop: a left-button
// press, the drag and the release) and runs its handler on the main thread
// when it recognises its gesture. It is attached with View::AddGestureRecognizer
// and lives as long as the view's widget. The window shows it every touch that
// starts in the view, whatever widget lies under the press, from the press to
// the release or the touch's cancellation. It only watches: the widgets under
// the touch get it too, unless the recognizer takes it over.
class GestureRecognizer : public QObject {
public:
    using Handler = std::function<void()>;

    explicit GestureRecognizer(Handler handler);
    ~GestureRecognizer() override;

    // The widget of the view it is attached to, or null.
    QWidget* ViewWidget() const { return view_.data(); }
    bool Enabled() const { return enabled_; }
    // A recognizer disabled during a touch lets go of it.
    void SetEnabled(bool enabled);

protected:
    // Whether a touch that lands on `touched` (the view or a subview) is watched.
    virtual bool Watches(const QWidget* /*touched*/) const { return true; }
    // The watched touch; positions are in the view's points. A touch ends
    // with either TouchEnded or TouchCancelled (the window lost it).
    virtual void TouchBegan(QPointF /*at*/) {}
    virtual void TouchMoved(QPointF /*at*/) {}
    virtual void TouchEnded(QPointF /*at*/) {}
    virtual void TouchCancelled() {}
    // When the event being handled happened, in milliseconds (its time stamp).
    std::uint64_t TouchTime() const { return time_; }

    // A widget that takes drags itself (to select text), or one inside it.
    static bool IsTextInput(const QWidget* widget);

    // Runs the handler on the main thread, after the current event; not at
    // all when the recognizer is gone by then.
    void Recognize();
    // The rest of the touch belongs to the recognizer: the widget under it
    // gets no more of it (a button under it is not clicked).
    void TakeOverTouch() { tookOver_ = true; }

private:
    friend class TouchRouter;
    friend class View;

    void AttachTo(QWidget* view);

    Handler handler_;
    QPointer<QWidget> view_;
    bool enabled_ = true;
    bool tookOver_ = false;
    std::uint64_t time_ = 0;
};

}  // namespace platform::ui
