/*
 * Maps a fraction to and from a QProgressBar's whole-number range; without a bar, reading gives 0
 * and setting does nothing.
 */
#include "platform/ui/views/ProgressView.h"

#include <QProgressBar>

#include <algorithm>
#include <cmath>

namespace platform::ui {

bool ProgressView::Accepts(const QMetaObject& meta) { return meta.inherits(&QProgressBar::staticMetaObject); }

QProgressBar* ProgressView::bar() const { return qobject_cast<QProgressBar*>(widget_.data()); }

double ProgressView::Progress() const {
    auto* b = bar();
    if (!b || b->maximum() <= b->minimum()) return 0;
    // Clamped because a reset QProgressBar holds a value below its minimum.
    return double(std::clamp(b->value(), b->minimum(), b->maximum()) - b->minimum()) / (b->maximum() - b->minimum());
}

void ProgressView::SetProgress(double progress) {
    auto* b = bar();
    if (!b) return;
    progress = std::clamp(progress, 0.0, 1.0);
    // Over a range of 0 to 200, 0.25 sets 50.
    b->setValue(b->minimum() + static_cast<int>(std::lround(progress * (b->maximum() - b->minimum()))));
}

}  // namespace platform::ui
