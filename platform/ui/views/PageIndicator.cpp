/*
 * Draws one dot per page, centred in the widget, and turns a left click beside the current dot
 * into a step of −1 or +1. The step only goes to the handler: the current dot moves when the owner
 * calls SetCurrent.
 */
#include "platform/ui/views/PageIndicator.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace platform::ui {

namespace {
constexpr double kDot = 7;
constexpr double kSpacing = 9;
}  // namespace

PageIndicator::PageIndicator(QWidget* parent) : QWidget(parent) { hide(); }

void PageIndicator::SetCount(int count) {
    count_ = std::max(0, count);
    setVisible(count_ > 0);
    // Clamps the current dot again for the new count: with dot 4 lit, going from 5 pages to 3
    // lights dot 2.
    SetCurrent(current_);
}

void PageIndicator::SetCurrent(int current) {
    current_ = count_ > 0 ? std::clamp(current, 0, count_ - 1) : 0;
    update();
}

double PageIndicator::DotCentre(int index) const {
    // For example, 3 dots take 3 * 7 + 2 * 9 = 39; in a width of 320 the row starts at 140.5 and
    // dot 1 is centred at 160.
    const double row = count_ * kDot + (count_ - 1) * kSpacing;
    return (width() - row) / 2 + index * (kDot + kSpacing) + kDot / 2;
}

void PageIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double y = (height() - kDot) / 2;
    for (int i = 0; i < count_; ++i) {
        painter.setBrush(i == current_ ? QColor(255, 255, 255) : QColor(255, 255, 255, 90));
        painter.drawEllipse(QRectF(DotCentre(i) - kDot / 2, y, kDot, kDot));
    }
}

void PageIndicator::mousePressEvent(QMouseEvent* event) {
    // With one page there is nothing to turn: the press goes on to the flow.
    event->setAccepted(count_ > 1 && event->button() == Qt::LeftButton);
}

void PageIndicator::mouseReleaseEvent(QMouseEvent* event) {
    // As a button: only a release over it counts.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) || !onStep_) return;
    const double x = event->position().x();
    const double dot = DotCentre(current_);
    if (x < dot - kDot / 2)
        onStep_(-1);
    else if (x > dot + kDot / 2)
        onStep_(+1);
}

}  // namespace platform::ui
