#pragma once

#include <QPoint>

#include <functional>

class QWidget;

namespace platform::ui {

// Slides one or two widgets between positions (parent coordinates) with an
// ease-in-out curve, then calls `done`; without animation they jump and
// `done` runs at once.
class Transition {
public:
    static constexpr int kDurationMs = 300;

    struct Move {
        QWidget* widget = nullptr;
        QPoint from;
        QPoint to;
    };

    static void Run(Move first, Move second, bool animated, std::function<void()> done);
};

}  // namespace platform::ui
