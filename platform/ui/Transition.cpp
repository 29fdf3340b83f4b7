/*
 * Moves up to two widgets in step with one 0-to-1 animation parented to the caller's object, or
 * places them at their targets when there is nothing to animate. Run gives its animations a common
 * object name, and StopAll finds them among the owner's descendants by that name. Widgets are held
 * through QPointer, so one destroyed midway is skipped while the other carries on.
 */
#include "platform/ui/Transition.h"

#include "platform/dispatch/Guard.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace platform::ui {

namespace {
constexpr const char* kAnimationName = "ui.Transition";

void Finish(const std::function<void()>& done) {
    if (done) dispatch::RunGuarded("ui: completing a transition", done);
}
}  // namespace

void Transition::Run(QObject* owner, Move first, Move second, bool animated, std::function<void()> done) {
    QPointer<QWidget> a = first.widget;
    QPointer<QWidget> b = second.widget;
    if (!animated || (!a && !b)) {
        if (a) a->move(first.to);
        if (b) b->move(second.to);
        Finish(done);
        return;
    }
    if (a) a->move(first.from);
    if (b) b->move(second.from);
    auto* animation = new QVariantAnimation(owner);
    animation->setObjectName(kAnimationName);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(kDurationMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    // Each position is interpolated on the eased t: from x = 0 to x = 400, t = 0.25 gives 100.
    auto place = [a, b, first, second](double t) {
        auto lerp = [t](QPoint p, QPoint q) { return p + (q - p) * t; };
        if (a) a->move(lerp(first.from, first.to));
        if (b) b->move(lerp(second.from, second.to));
    };
    QObject::connect(animation, &QVariantAnimation::valueChanged, [place](const QVariant& v) { place(v.toDouble()); });
    // Placing at exactly 1.0 first means `done` sees both widgets at their targets.
    QObject::connect(animation, &QVariantAnimation::finished, [place, done = std::move(done)] {
        place(1.0);
        Finish(done);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void Transition::StopAll(QObject* owner) {
    // findChildren searches recursively and returns its own list, so deleting while looping does
    // not disturb the iteration.
    if (!owner) return;
    // Deleted: a transition cut short never runs its `done`.
    for (auto* animation : owner->findChildren<QVariantAnimation*>(kAnimationName))
        delete animation;
}

}  // namespace platform::ui
