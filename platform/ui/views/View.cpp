/*
 * Wraps a QWidget so that a view's state stays apart from what is on screen. Alpha and background
 * colour live in dynamic properties on the widget, so separate wrappers of one widget agree; a
 * frame in motion is read from the running animation. Setters of alpha and frame record or pass on
 * the final value, then let ViewAnimation::Change call back to paint each step. Centre and bounds
 * are computed from the frame and written through SetFrame.
 */
#include "platform/ui/views/View.h"

#include "platform/graphics/QtColor.h"
#include "platform/ui/gestures/GestureRecognizer.h"
#include "platform/ui/views/ViewAnimation.h"

#include <QAbstractScrollArea>
#include <QGraphicsOpacityEffect>
#include <QScrollBar>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

// Below this a view counts as invisible and lets clicks through.
constexpr double kHitTestAlpha = 0.01;
// Kept on the widget so that every wrapper of it sees the same setting.
constexpr const char* kInteractionOffProperty = "userInteractionOff";
// Animation keys.
constexpr const char* kAlphaKey = "alpha";
constexpr const char* kFrameKey = "frame";

// The alpha on screen, which an animation moves towards the view's alpha.
double ShownAlpha(const QWidget* widget) {
    // No opacity effect reads as opaque, which matches ShowAlpha removing the effect at 1.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

void ShowAlpha(QWidget* widget, double alpha) {
    if (alpha >= 1.0) {
        widget->setGraphicsEffect(nullptr);  // plain painting when opaque
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        // A widget holds one graphics effect and owns it, so setting this one deletes an effect of
        // another kind.
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
}

// Rounds to whole pixels, halves away from zero: 10.5 becomes 11. Since Change compares rounded
// rectangles, a move from 10.2 to 10.4 animates nothing.
QRect Rounded(const Rect& frame) {
    return QRect(static_cast<int>(std::lround(frame.X)), static_cast<int>(std::lround(frame.Y)),
                 static_cast<int>(std::lround(frame.Width)), static_cast<int>(std::lround(frame.Height)));
}

}  // namespace

bool View::Accepts(const QMetaObject& meta) { return meta.inherits(&QWidget::staticMetaObject); }

// Tells whether the view itself is hidden, not whether it can be seen: a shown view in a hidden
// parent gives false.
bool View::Hidden() const { return widget_ ? widget_->isHidden() : true; }

void View::SetHidden(bool hidden) {
    if (widget_) widget_->setHidden(hidden);
}

bool View::UserInteractionEnabled() const {
    return widget_ && !widget_->property(kInteractionOffProperty).toBool();
}

void View::SetUserInteractionEnabled(bool enabled) {
    if (!widget_) return;
    widget_->setProperty(kInteractionOffProperty, !enabled);
    // One Qt attribute serves two settings, so both setters work it out from both. Enabling a view
    // with alpha 0 leaves it deaf to clicks until its alpha rises.
    widget_->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled || Alpha() < kHitTestAlpha);
}

double View::Alpha() const {
    if (!widget_) return 0;
    const QVariant alpha = widget_->property(kAlphaProperty);
    return alpha.isValid() ? alpha.toDouble() : 1.0;
}

void View::SetAlpha(double alpha) {
    if (!widget_) return;
    alpha = std::clamp(alpha, 0.0, 1.0);
    // Stored before the animation starts, so Alpha gives the final value while ShownAlpha is still
    // on its way there.
    widget_->setProperty(kAlphaProperty, alpha);
    widget_->setAttribute(Qt::WA_TransparentForMouseEvents, alpha < kHitTestAlpha || !UserInteractionEnabled());
    QWidget* widget = widget_.data();
    // Starts from the alpha on screen, so a change made halfway through a fade continues without a
    // jump. The raw pointer in the callback holds because the animation is a child of the widget.
    ViewAnimation::Change(widget, kAlphaKey, ShownAlpha(widget), alpha,
                          [widget](const QVariant& shown) { ShowAlpha(widget, shown.toDouble()); });
}

Rect View::Frame() const {
    if (!widget_) return {};
    // During an animation the geometry is only a step on the way, so the target comes first.
    // Setters that build on Frame then start from the final place.
    const QVariant target = ViewAnimation::Target(widget_.data(), kFrameKey);
    const QRect g = target.isValid() ? target.toRect() : widget_->geometry();
    return {double(g.x()), double(g.y()), double(g.width()), double(g.height())};
}

void View::SetFrame(const Rect& frame) {
    if (!widget_) return;
    QWidget* widget = widget_.data();
    ViewAnimation::Change(widget, kFrameKey, widget->geometry(), Rounded(frame),
                          [widget](const QVariant& shown) { widget->setGeometry(shown.toRect()); });
}

Point View::Center() const { return Frame().Center(); }

// Moves the origin and keeps the size: a 100 by 40 frame centred on (60, 50) gets the origin (10,
// 30). An odd size can shift the centre by half a pixel, as SetFrame rounds.
void View::SetCenter(const Point& center) {
    Rect frame = Frame();
    frame.X = center.X - frame.Width / 2;
    frame.Y = center.Y - frame.Height / 2;
    SetFrame(frame);
}

Rect View::Bounds() const {
    const Rect frame = Frame();
    Rect bounds{0, 0, frame.Width, frame.Height};
    if (auto* scroll = qobject_cast<QAbstractScrollArea*>(widget_.data())) {
        bounds.X = scroll->horizontalScrollBar()->value();
        bounds.Y = scroll->verticalScrollBar()->value();
    }
    return bounds;
}

void View::SetBounds(const Rect& bounds) {
    if (!widget_) return;
    if (auto* scroll = qobject_cast<QAbstractScrollArea*>(widget_.data())) {
        // Scrolling jumps at once, even inside an animation block; only the frame change below is
        // animated.
        scroll->horizontalScrollBar()->setValue(static_cast<int>(std::lround(bounds.X)));
        scroll->verticalScrollBar()->setValue(static_cast<int>(std::lround(bounds.Y)));
    }
    // Taken before the resize, as it is the fixed point: a frame of (10, 10, 100, 50) set to 60 by
    // 30 becomes (30, 20, 60, 30).
    const Point center = Center();
    SetFrame({center.X - bounds.Width / 2, center.Y - bounds.Height / 2, bounds.Width, bounds.Height});
}

bool View::Attach(std::unique_ptr<GestureRecognizer> recognizer) {
    if (!widget_ || !recognizer) return false;
    // Ownership is given up only after both checks; on a false return the recognizer is deleted
    // with the parameter.
    recognizer.release()->AttachTo(widget_.data());
    return true;
}

void View::EndEditing() {
    if (!widget_) return;
    QWidget* focus = widget_->window()->focusWidget();
    // isAncestorOf is false for the widget itself, hence the separate comparison.
    if (focus && (focus == widget_ || widget_->isAncestorOf(focus))) focus->clearFocus();
}

void View::ResignFirstResponder() {
    if (widget_ && widget_->window()->focusWidget() == widget_) widget_->clearFocus();
}

graphics::Color View::BackgroundColor() const {
    if (!widget_) return {};
    const QVariant color = widget_->property(kBackgroundColorProperty);
    return color.isValid() ? graphics::FromQColor(color.value<QColor>()) : graphics::Color{};
}

void View::SetBackgroundColor(const graphics::Color& color) {
    if (!widget_) return;
    const QColor qcolor = graphics::ToQColor(color);
    // The property is what BackgroundColor reads: a palette has a window colour even when none was
    // set here.
    widget_->setProperty(kBackgroundColorProperty, qcolor);
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::Window, qcolor);
    widget_->setPalette(palette);
    // Without this a child widget does not paint its palette's window colour.
    widget_->setAutoFillBackground(true);
}

// Passes the properties through the setters, since a property alone changes nothing on screen.
// Missing ones are skipped, and a colour given as text is accepted when it converts to QColor.
void View::ApplyLayoutProperties(QWidget* widget) {
    View view(widget);
    if (const QVariant alpha = widget->property(kAlphaProperty); alpha.isValid()) view.SetAlpha(alpha.toDouble());
    if (const QVariant color = widget->property(kBackgroundColorProperty); color.canConvert<QColor>())
        view.SetBackgroundColor(graphics::FromQColor(color.value<QColor>()));
}

}  // namespace platform::ui
