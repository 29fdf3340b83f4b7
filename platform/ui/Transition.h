#pragma once

#include <QPoint>

#include <functional>

class QObject;
class QWidget;

namespace platform::ui {

// Slides one or two widgets between positions (parent coordinates) with an
// ease-in-out curve, then calls `done` (guarded: an exception is logged);
// without animation they jump and `done` runs at once. The animation belongs
// to `owner`: when the owner goes first, it stops and `done` never runs.
class Transition {
public:
    static constexpr int kDurationMs = 300;

    struct Move {
        QWidget* widget = nullptr;
        QPoint from;
        QPoint to;
    };

    static void Run(QObject* owner, Move first, Move second, bool animated, std::function<void()> done);
    // Ends the transitions running for `owner` or anything inside it at once,
    // without their `done`.
    static void StopAll(QObject* owner);
};

}  // namespace platform::ui
