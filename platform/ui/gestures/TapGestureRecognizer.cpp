/*
 * Tells a tap from a drag by keeping the press position and a moved_ flag that, once set, stays
 * set until the next press.
 */
#include "platform/ui/gestures/TapGestureRecognizer.h"

#include <QAbstractButton>
#include <QLineF>
#include <QWidget>

namespace platform::ui {

TapGestureRecognizer::TapGestureRecognizer(Handler handler) : GestureRecognizer(std::move(handler)) {}

bool TapGestureRecognizer::Watches(const QWidget* touched) const {
    if (touched == ViewWidget()) return true;
    // A control: a button, or any widget that takes the focus when clicked.
    return !qobject_cast<const QAbstractButton*>(touched) && !(touched->focusPolicy() & Qt::ClickFocus);
}

void TapGestureRecognizer::TouchBegan(QPointF at) {
    start_ = at;
    moved_ = false;
}

void TapGestureRecognizer::TouchMoved(QPointF at) {
    if (QLineF(start_, at).length() > kSlop) moved_ = true;
}

// A drag out and back ends near its start but fails on moved_. The distance is measured again for
// a release with no move before it.
void TapGestureRecognizer::TouchEnded(QPointF at) {
    if (!moved_ && QLineF(start_, at).length() <= kSlop && ViewWidget()->rect().contains(at.toPoint())) Recognize();
}

}  // namespace platform::ui
