#pragma once

#include <QWidget>

namespace platform::ui {

// The row of dots under a page flow: one per page, the current one bright.
// Shown only while there is at least one page to count.
class PageIndicator : public QWidget {
public:
    static constexpr int kHeight = 37;

    explicit PageIndicator(QWidget* parent = nullptr);

    int Count() const { return count_; }
    int Current() const { return current_; }
    void SetCount(int count);
    void SetCurrent(int current);  // kept within 0 to Count() − 1

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int count_ = 0;
    int current_ = 0;
};

}  // namespace platform::ui
