#pragma once

#include "platform/ui/views/View.h"

class QProgressBar;

namespace platform::ui {

// Outlet wrapper for a progress bar (a QProgressBar in the layout); progress
// runs from 0 to 1 over the bar's range.
class ProgressView : public View {
public:
    static constexpr const char* kKind = "progress view";

    explicit ProgressView(QWidget* widget) : View(widget) {}
    static bool Accepts(const QMetaObject& meta);

    double Progress() const;
    void SetProgress(double progress);  // clamped to 0–1

private:
    QProgressBar* bar() const;
};

}  // namespace platform::ui
