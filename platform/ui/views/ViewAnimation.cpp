#include "platform/ui/views/ViewAnimation.h"

#include "platform/dispatch/Guard.h"
#include "platform/dispatch/MainThread.h"

#include <QEasingCurve>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

namespace {

constexpr const char* kTrackPrefix = "ui.animation.";

QEasingCurve EasingOf(AnimationCurve curve) {
    // The phone platform's timing curves, as cubic Béziers.
    QEasingCurve easing(QEasingCurve::BezierSpline);
    switch (curve) {
        case AnimationCurve::Linear:
            return QEasingCurve(QEasingCurve::Linear);
        case AnimationCurve::EaseIn:
            easing.addCubicBezierSegment(QPointF(0.42, 0), QPointF(1, 1), QPointF(1, 1));
            return easing;
        case AnimationCurve::EaseInOut:
            break;
    }
    easing.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return easing;
}

// One Animate call: its timing and its completion, which waits for every
// animation the block started.
struct Block {
    int milliseconds = 0;
    QEasingCurve easing;
    ViewAnimation::Completion completion;
    int pending = 0;
    bool open = true;
    bool finished = true;

    // One of the block's animations ended; `context` is its widget.
    void Ended(bool ok, QObject* context) {
        finished = finished && ok;
        if (--pending == 0 && !open) Complete(context);
    }

    void Complete(QObject* context) {
        if (!completion) return;
        // Posted for the widget: it runs after the animation has unwound, and
        // not at all once the widget is gone.
        dispatch::MainThread::Post(context, [completion = std::move(completion), finished = finished] {
            dispatch::RunGuarded("ui: an animation completion", [&] { completion(finished); });
        });
    }
};

std::vector<std::shared_ptr<Block>>& OpenBlocks() {
    static std::vector<std::shared_ptr<Block>> blocks;  // main thread only
    return blocks;
}

// The animation of one property of one widget; a child of the widget.
class Track final : public QVariantAnimation {
public:
    Track(QWidget* widget, const QString& name, std::shared_ptr<Block> block, QVariant target,
          std::function<void(const QVariant&)> show)
        : QVariantAnimation(widget), block_(std::move(block)), target_(std::move(target)), show_(std::move(show)) {
        setObjectName(name);
        ++block_->pending;
        connect(this, &QAbstractAnimation::finished, this, [this] { Retire(true); });
    }

    const QVariant& Target() const { return target_; }
    const Block* Owner() const { return block_.get(); }

    // Ends the animation once: `finished` tells whether it counts as having
    // run to its end.
    void Retire(bool finished) {
        if (!block_) return;
        setObjectName(QString());
        stop();
        auto block = std::move(block_);
        block->Ended(finished, parent());
        deleteLater();
    }

protected:
    void updateCurrentValue(const QVariant& value) override {
        if (show_ && block_) show_(value);
    }

private:
    std::shared_ptr<Block> block_;
    QVariant target_;
    std::function<void(const QVariant&)> show_;
};

QString TrackName(const char* key) { return QString::fromLatin1(kTrackPrefix) + QLatin1String(key); }

Track* FindTrack(const QWidget* widget, const char* key) {
    return widget ? widget->findChild<Track*>(TrackName(key), Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace

void ViewAnimation::Animate(double seconds, AnimationCurve curve, const std::function<void()>& changes,
                            Completion completion) {
    auto block = std::make_shared<Block>();
    block->milliseconds = static_cast<int>(std::lround(std::max(0.0, seconds) * 1000));
    block->easing = EasingOf(curve);
    block->completion = std::move(completion);

    auto& blocks = OpenBlocks();
    blocks.push_back(block);
    struct Close {
        std::vector<std::shared_ptr<Block>>& blocks;
        ~Close() { blocks.pop_back(); }
    } close{blocks};
    if (changes) changes();
    block->open = false;
    if (block->pending == 0 && block->completion) {
        auto done = std::move(block->completion);
        dispatch::RunGuarded("ui: an animation completion", [&] { done(block->finished); });
    }
}

void ViewAnimation::Change(QWidget* widget, const char* key, const QVariant& from, const QVariant& to,
                           std::function<void(const QVariant&)> show) {
    if (!widget) return;
    const auto& blocks = OpenBlocks();
    const std::shared_ptr<Block> block = blocks.empty() ? nullptr : blocks.back();
    if (Track* running = FindTrack(widget, key)) {
        // Set twice in one block, the later value simply wins.
        running->Retire(running->Owner() == block.get());
    }
    if (!block || block->milliseconds <= 0 || from == to) {
        show(to);
        return;
    }
    auto* track = new Track(widget, TrackName(key), block, to, std::move(show));
    track->setStartValue(from);
    track->setEndValue(to);
    track->setDuration(block->milliseconds);
    track->setEasingCurve(block->easing);
    track->start();
}

QVariant ViewAnimation::Target(const QWidget* widget, const char* key) {
    const Track* track = FindTrack(widget, key);
    return track ? track->Target() : QVariant();
}

}  // namespace platform::ui
