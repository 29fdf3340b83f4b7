/*
 * Paints a centred row of dots, one per page, and hides itself when the count is zero; both
 * setters keep the current index within the count.
 */
#include "platform/ui/PageIndicator.h"

#include <QPainter>

#include <algorithm>

namespace platform::ui {

namespace {
constexpr double kDot = 7;
constexpr double kSpacing = 9;
}  // namespace

PageIndicator::PageIndicator(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void PageIndicator::SetCount(int count) {
    count_ = std::max(0, count);
    setVisible(count_ > 0);
    // Clamps the old index again, as a smaller count may have left it outside.
    SetCurrent(current_);
}

void PageIndicator::SetCurrent(int current) {
    current_ = count_ > 0 ? std::clamp(current, 0, count_ - 1) : 0;
    update();
}

void PageIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Three dots take 3 * 7 + 2 * 9 = 39, so in a width of 100 the first starts at 30.5.
    const double width = count_ * kDot + (count_ - 1) * kSpacing;
    double x = (this->width() - width) / 2;
    const double y = (height() - kDot) / 2;
    for (int i = 0; i < count_; ++i, x += kDot + kSpacing) {
        painter.setBrush(i == current_ ? QColor(255, 255, 255) : QColor(255, 255, 255, 90));
        painter.drawEllipse(QRectF(x, y, kDot, kDot));
    }
}

}  // namespace platform::ui
