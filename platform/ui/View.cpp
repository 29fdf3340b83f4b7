/*
 * Reads and changes a widget through a weak pointer, checking it before each use. Alpha and
 * background color are stored as dynamic properties on the widget itself, so separate wrappers
 * around one widget agree on them. The opacity effect and the palette follow from those
 * properties, and ApplyLayoutProperties sends values set by a layout through the same setters,
 * since a property alone changes nothing on screen.
 */
#include "platform/ui/View.h"

#include "platform/graphics/QtColor.h"

#include <QGraphicsOpacityEffect>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

// Below this a view counts as invisible and lets clicks through.
constexpr double kHitTestAlpha = 0.01;

}  // namespace

bool View::Accepts(const QMetaObject& meta) { return meta.inherits(&QWidget::staticMetaObject); }

// Reports the widget's own flag: a view inside a hidden parent can still read as not hidden.
bool View::Hidden() const { return widget_ ? widget_->isHidden() : true; }

void View::SetHidden(bool hidden) {
    if (widget_) widget_->setHidden(hidden);
}

double View::Alpha() const {
    if (!widget_) return 0;
    const QVariant alpha = widget_->property(kAlphaProperty);
    return alpha.isValid() ? alpha.toDouble() : 1.0;
}

void View::SetAlpha(double alpha) {
    if (!widget_) return;
    // Out-of-range values are pulled in before they are stored, so 1.5 reads back as 1 and -0.2 as
    // 0.
    alpha = std::clamp(alpha, 0.0, 1.0);
    widget_->setProperty(kAlphaProperty, alpha);
    if (alpha >= 1.0) {
        widget_->setGraphicsEffect(nullptr);  // plain painting when opaque
    } else {
        // An existing opacity effect is reused. Installing a new one makes the widget its owner
        // and deletes the previous effect.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget_->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(widget_);
            widget_->setGraphicsEffect(effect);
        }
        effect->setOpacity(alpha);
    }
    // Set on every call, so raising alpha again restores clicks: 0.005 lets them through, while
    // 0.01 itself still takes them.
    widget_->setAttribute(Qt::WA_TransparentForMouseEvents, alpha < kHitTestAlpha);
}

Rect View::Frame() const {
    if (!widget_) return {};
    const QRect g = widget_->geometry();
    return {double(g.x()), double(g.y()), double(g.width()), double(g.height())};
}

void View::SetFrame(const Rect& frame) {
    if (!widget_) return;
    // Rounds to the nearest pixel, halves away from zero, so Frame() may return slightly different
    // numbers than were set.
    widget_->setGeometry(static_cast<int>(std::lround(frame.X)), static_cast<int>(std::lround(frame.Y)),
                         static_cast<int>(std::lround(frame.Width)), static_cast<int>(std::lround(frame.Height)));
}

Point View::Center() const { return Frame().Center(); }

void View::SetCenter(const Point& center) {
    // Size is kept and only the origin moves: width 5 centered on 10 gives a left edge of 7.5,
    // which SetFrame rounds to 8.
    Rect frame = Frame();
    frame.X = center.X - frame.Width / 2;
    frame.Y = center.Y - frame.Height / 2;
    SetFrame(frame);
}

graphics::Color View::BackgroundColor() const {
    if (!widget_) return {};
    const QVariant color = widget_->property(kBackgroundColorProperty);
    return color.isValid() ? graphics::FromQColor(color.value<QColor>()) : graphics::Color{};
}

void View::SetBackgroundColor(const graphics::Color& color) {
    if (!widget_) return;
    const QColor qcolor = graphics::ToQColor(color);
    widget_->setProperty(kBackgroundColorProperty, qcolor);
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::Window, qcolor);
    widget_->setPalette(palette);
    // A child widget does not paint its palette's Window color by default; without this the new
    // color would not show.
    widget_->setAutoFillBackground(true);
}

void View::ApplyLayoutProperties(QWidget* widget) {
    View view(widget);
    if (const QVariant alpha = widget->property(kAlphaProperty); alpha.isValid()) view.SetAlpha(alpha.toDouble());
    if (const QVariant color = widget->property(kBackgroundColorProperty); color.canConvert<QColor>())
        view.SetBackgroundColor(graphics::FromQColor(color.value<QColor>()));
}

}  // namespace platform::ui
