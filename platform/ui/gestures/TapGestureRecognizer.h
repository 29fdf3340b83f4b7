#pragma once

#include "platform/ui/gestures/GestureRecognizer.h"

namespace platform::ui {

// Recognises one tap: a press and a release inside the view that moved less
// than kSlop points between them. Controls in the view keep their own taps
// (a button is clicked, a text field takes the focus) and do not count.
class TapGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double kSlop = 10;

    explicit TapGestureRecognizer(Handler handler);

protected:
    bool Watches(const QWidget* touched) const override;
    void TouchBegan(QPointF at) override;
    void TouchMoved(QPointF at) override;
    void TouchEnded(QPointF at) override;

private:
    QPointF start_;
    bool moved_ = false;
};

}  // namespace platform::ui
