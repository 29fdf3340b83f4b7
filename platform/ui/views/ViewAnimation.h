#pragma once

#include "platform/ui/views/AnimationCurve.h"

#include <QVariant>

#include <functional>

class QWidget;

namespace platform::ui {

// Animated view changes. Inside Animate, a view's alpha, frame, centre,
// bounds or image rotation changes at once as the app reads it (its model
// value) while the picture on screen moves there over the duration. An
// animation belongs to its widget and ends with it.
class ViewAnimation {
public:
    using Completion = std::function<void(bool finished)>;

    // Runs `changes` now, animating what they change. `completion` runs once
    // on the main thread when every animation of the block has ended:
    // finished is false when one was replaced by a later change of the same
    // property. It does not run when a view of the block has gone before its
    // animation ended; it runs at once when the block animated nothing.
    static void Animate(double seconds, AnimationCurve curve, const std::function<void()>& changes,
                        Completion completion = {});
    static void Animate(double seconds, const std::function<void()>& changes, Completion completion = {}) {
        Animate(seconds, AnimationCurve::EaseInOut, changes, std::move(completion));
    }

    // For the views: changes `widget`'s property `key` from the value on
    // screen (`from`) to `to`: animated inside a block, at once outside one.
    // `show` puts a value on screen. An animation of the same key that is
    // still running is replaced.
    static void Change(QWidget* widget, const char* key, const QVariant& from, const QVariant& to,
                       std::function<void(const QVariant&)> show);
    // The value the running animation of `key` moves to; invalid when none runs.
    static QVariant Target(const QWidget* widget, const char* key);
    // Whether an animation of `key` runs on `widget`.
    static bool IsAnimating(const QWidget* widget, const char* key) { return Target(widget, key).isValid(); }
};

}  // namespace platform::ui
