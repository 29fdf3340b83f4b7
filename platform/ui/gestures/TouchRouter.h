#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace platform::ui {

class GestureRecognizer;

// Follows the touches on a window's canvas, from the press of the left button
// to its release, and shows each to the gesture recognizers of the views under
// the press. The window hands it the canvas's whole mouse sequence, whichever
// widget under the touch takes the press or ignores it, so that no recognizer
// depends on that widget to see the rest of the touch. Positions are in the
// canvas's points; times are the events' time stamps in milliseconds.
class TouchRouter {
public:
    explicit TouchRouter(QWidget* canvas);
    TouchRouter(const TouchRouter&) = delete;
    TouchRouter& operator=(const TouchRouter&) = delete;

    void Press(QPointF at, std::uint64_t time);
    // Each returns whether a recognizer has taken the touch over: the widget
    // under it then gets no more of it. A move without the button held means
    // the release was lost: the touch is cancelled.
    bool Move(QPointF at, bool held, std::uint64_t time);
    bool Release(QPointF at, std::uint64_t time);
    // The window lost the touch before its release.
    void Cancel();

private:
    // Runs `step` for each recognizer still watching; true when one took the touch over.
    template <class Step>
    bool Deliver(std::uint64_t time, Step step);

    QPointer<QWidget> canvas_;
    QPointer<QWidget> touched_;
    std::vector<QPointer<GestureRecognizer>> watching_;
    bool takenOver_ = false;
};

}  // namespace platform::ui
