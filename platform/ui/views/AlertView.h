#pragma once

#include "platform/dispatch/Task.h"
#include "platform/dispatch/TaskCompletionSource.h"

#include <QWidget>

#include <string>
#include <vector>

namespace platform::ui {

// An alert inside the window: a dimmed cover over the host with a panel of
// title, message and buttons. It does not block; its task completes (on the
// main thread) with the index of the pressed button and the alert goes away.
// An alert that goes away unanswered (closed, or its window is destroyed)
// completes with −1, so nobody waits for it for ever.
class AlertView : public QWidget {
public:
    static constexpr const char* kObjectName = "ui.AlertView";
    static constexpr const char* kButtonName = "ui.AlertButton";
    static constexpr int kPanelWidth = 270;
    // Clear space between a button's title and its edges.
    static constexpr int kButtonPadding = 12;
    static constexpr int kButtonFontSize = 16;
    static constexpr int kClosed = -1;

    static AlertView* Open(QWidget* host, const std::string& title, const std::string& message,
                           const std::vector<std::string>& buttons);
    static dispatch::Task<int> Show(QWidget* host, const std::string& title, const std::string& message,
                                    const std::vector<std::string>& buttons) {
        return Open(host, title, message, buttons)->Answer();
    }
    ~AlertView() override;

    dispatch::Task<int> Answer() const { return answer_.GetTask(); }
    // Goes away unanswered.
    void Close() { Finish(kClosed); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit AlertView(QWidget* host);
    void Finish(int index);

    dispatch::TaskCompletionSource<int> answer_;
};

}  // namespace platform::ui
