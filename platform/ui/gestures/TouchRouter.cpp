/*
 * Turns one touch on the canvas into calls on the gesture recognizers whose views lie under it. A
 * press walks from the touched widget up to the canvas and gathers the enabled recognizers that
 * want the touch; moves and the release then go to that same list, with positions mapped into each
 * view's own coordinates. takenOver_ stays set until the next press, and a release or a cancel
 * empties the list.
 */
#include "platform/ui/gestures/TouchRouter.h"

#include "platform/ui/gestures/GestureRecognizer.h"

#include <QAbstractButton>

#include <utility>

namespace platform::ui {

TouchRouter::TouchRouter(QWidget* canvas) : canvas_(canvas) {}

void TouchRouter::Press(QPointF at, std::uint64_t time) {
    Cancel();  // a touch whose release never came
    QWidget* canvas = canvas_.data();
    if (!canvas) return;
    QWidget* touched = canvas->childAt(at.toPoint());
    if (!touched) touched = canvas;
    touched_ = touched;
    takenOver_ = false;
    // The innermost views first, as their recognizers sit nearest the touch.
    for (QWidget* w = touched; w; w = w == canvas ? nullptr : w->parentWidget()) {
        for (QObject* child : w->children()) {
            auto* recognizer = dynamic_cast<GestureRecognizer*>(child);
            if (!recognizer || !recognizer->Enabled() || !recognizer->Watches(touched)) continue;
            // Clears a takeover left from an earlier touch; otherwise the first delivery would
            // report this one as taken before anything was recognised.
            recognizer->tookOver_ = false;
            watching_.emplace_back(recognizer);
        }
    }
    Deliver(time, [&](GestureRecognizer& r, QWidget* view) { r.TouchBegan(view->mapFrom(canvas, at)); });
}

bool TouchRouter::Move(QPointF at, bool held, std::uint64_t time) {
    if (!held) {
        Cancel();
        return false;
    }
    // May be null by now; Deliver then returns before running the step that uses it.
    QWidget* canvas = canvas_.data();
    return Deliver(time, [&](GestureRecognizer& r, QWidget* view) { r.TouchMoved(view->mapFrom(canvas, at)); });
}

bool TouchRouter::Release(QPointF at, std::uint64_t time) {
    QWidget* canvas = canvas_.data();
    const bool takenOver =
        Deliver(time, [&](GestureRecognizer& r, QWidget* view) { r.TouchEnded(view->mapFrom(canvas, at)); });
    watching_.clear();
    return takenOver;
}

void TouchRouter::Cancel() {
    // The list is emptied before the calls, so a Cancel made from inside TouchCancelled finds
    // nothing to cancel twice.
    for (const auto& recognizer : std::exchange(watching_, {}))
        if (recognizer) recognizer->TouchCancelled();
}

template <class Step>
bool TouchRouter::Deliver(std::uint64_t time, Step step) {
    if (!canvas_) {
        watching_.clear();
        return false;
    }
    // A copy: what a step does (a page flow asking its source for a page) may remove recognizers.
    for (auto& recognizer : std::vector(watching_)) {
        GestureRecognizer* r = recognizer.data();
        QWidget* view = r ? r->ViewWidget() : nullptr;
        if (!view) continue;
        // A recognizer switched off since the press, perhaps by an earlier step of this loop, is
        // cancelled instead of stepped and gets no later deliveries.
        if (!r->Enabled()) {
            std::erase(watching_, recognizer);
            r->TouchCancelled();
            continue;
        }
        r->time_ = time;
        step(*r, view);
        if (r->tookOver_ && !takenOver_) {
            takenOver_ = true;
            // A button held down under the touch lets go without a click.
            for (QWidget* w = touched_.data(); w && w != canvas_; w = w->parentWidget())
                if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                    button->setDown(false);
                    break;
                }
        }
    }
    return takenOver_;
}

}  // namespace platform::ui
