#pragma once

#include <QWidget>

#include <functional>

namespace platform::ui {

// The row of dots under a page flow: one per page, the current one bright.
// Shown only while there is at least one page to count. As a phone's page
// control, a click on either side of the current dot asks to turn one page
// that way.
class PageIndicator : public QWidget {
public:
    static constexpr int kHeight = 37;
    // −1 for the previous page, +1 for the next.
    using StepHandler = std::function<void(int step)>;

    explicit PageIndicator(QWidget* parent = nullptr);

    int Count() const { return count_; }
    int Current() const { return current_; }
    void SetCount(int count);
    void SetCurrent(int current);  // kept within 0 to Count() − 1
    void OnStep(StepHandler handler) { onStep_ = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The x of the centre of dot `index`.
    double DotCentre(int index) const;

    int count_ = 0;
    int current_ = 0;
    StepHandler onStep_;
};

}  // namespace platform::ui
