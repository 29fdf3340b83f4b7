/*
 * Measures each move from where the touch began, and takes the touch over once it has gone far
 * enough sideways.
 */
#include "platform/ui/gestures/SwipeGestureRecognizer.h"

#include <cmath>

namespace platform::ui {

SwipeGestureRecognizer::SwipeGestureRecognizer(Direction direction, Handler handler)
    : GestureRecognizer(std::move(handler)), direction_(direction) {}

bool SwipeGestureRecognizer::Watches(const QWidget* touched) const { return !IsTextInput(touched); }

void SwipeGestureRecognizer::TouchBegan(QPointF at) {
    start_ = at;
    recognized_ = false;
}

void SwipeGestureRecognizer::TouchMoved(QPointF at) {
    if (recognized_) return;
    const double dx = at.x() - start_.x();
    const double dy = at.y() - start_.y();
    // For a leftward swipe, dx = −80 gives along = 80, so dy may be up to 40 either way.
    const double along = direction_ == Direction::Right ? dx : -dx;
    // Mostly sideways: at most about 27 degrees off the direction.
    if (along < kMinimumDistance || std::abs(dy) > along / 2) return;
    // Holds until the next press, so one touch runs the handler at most once.
    recognized_ = true;
    TakeOverTouch();
    Recognize();
}

}  // namespace platform::ui
