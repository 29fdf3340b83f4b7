#pragma once

#include "platform/dispatch/Task.h"

#include <QWidget>

#include <string>
#include <vector>

namespace platform::ui {

// An alert inside the window: a dimmed cover over the host with a panel of
// title, message and buttons. It does not block; the task completes (on the
// main thread) with the index of the pressed button and the alert goes away.
class AlertView : public QWidget {
public:
    static constexpr const char* kObjectName = "ui.AlertView";
    static constexpr const char* kButtonName = "ui.AlertButton";
    static constexpr int kPanelWidth = 270;

    static dispatch::Task<int> Show(QWidget* host, const std::string& title, const std::string& message,
                                    const std::vector<std::string>& buttons);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit AlertView(QWidget* host);
};

}  // namespace platform::ui
