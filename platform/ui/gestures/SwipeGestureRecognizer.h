#pragma once

#include "platform/ui/gestures/GestureRecognizer.h"

namespace platform::ui {

// Recognises a swipe in one direction: a mostly horizontal drag of at least
// kMinimumDistance points. Once recognised the touch is the recognizer's, so
// a swipe that starts on a button does not click it. Touches that start in a
// text input are left to it (they select text).
class SwipeGestureRecognizer : public GestureRecognizer {
public:
    enum class Direction { Right, Left };
    static constexpr double kMinimumDistance = 40;

    SwipeGestureRecognizer(Direction direction, Handler handler);

    Direction GetDirection() const { return direction_; }

protected:
    bool Watches(const QWidget* touched) const override;
    void TouchBegan(QPointF at) override;
    void TouchMoved(QPointF at) override;

private:
    Direction direction_;
    QPointF start_;
    bool recognized_ = false;
};

}  // namespace platform::ui
