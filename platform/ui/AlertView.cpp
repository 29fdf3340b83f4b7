/*
 * Builds an alert out of ordinary child widgets and reports the pressed button through a task.
 * Show returns as soon as the alert is up; from then on the click handlers drive everything,
 * hiding the cover, posting its deletion and completing the task. Only a click completes it, so
 * the caller must pass at least one button.
 */
#include "platform/ui/AlertView.h"

#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/TaskCompletionSource.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace platform::ui {

AlertView::AlertView(QWidget* host) : QWidget(host) {
    // The host's rect, not its geometry, since a child is placed in its parent's coordinates: a
    // 300x500 host at (40, 20) gets a cover at (0, 0), 300x500.
    setObjectName(kObjectName);
    setGeometry(host->rect());
}

void AlertView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 100));
}

dispatch::Task<int> AlertView::Show(QWidget* host, const std::string& title, const std::string& message,
                                    const std::vector<std::string>& buttons) {
    dispatch::TaskCompletionSource<int> pressed;
    auto* alert = new AlertView(host);

    auto* panel = new QFrame(alert);
    panel->setObjectName("ui.AlertPanel");
    panel->setFixedWidth(kPanelWidth);
    // The dot in the panel's object name is escaped, or the selector would read it as the start of
    // a class name.
    panel->setStyleSheet("QFrame#ui\\.AlertPanel { background: #f2f2f2; border-radius: 12px; }"
                         "QLabel { color: black; }"
                         "QPushButton { border: none; border-top: 1px solid #c8c7cc; color: #007aff;"
                         " font-size: 16px; min-height: 44px; background: transparent; }"
                         "QPushButton:pressed { background: #e0e0e0; }");
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 18, 0, 0);
    panelLayout->setSpacing(6);

    auto addLabel = [&](const std::string& text, bool bold) {
        if (text.empty()) return;
        auto* label = new QLabel(QString::fromStdString(text), panel);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setContentsMargins(16, 0, 16, 0);
        QFont font = label->font();
        font.setBold(bold);
        label->setFont(font);
        panelLayout->addWidget(label);
    };
    addLabel(title, true);
    addLabel(message, false);
    panelLayout->addSpacing(12);

    // Two buttons sit side by side, any other number one under the other.
    QBoxLayout* row = buttons.size() == 2 ? static_cast<QBoxLayout*>(new QHBoxLayout())
                                          : static_cast<QBoxLayout*>(new QVBoxLayout());
    row->setSpacing(0);
    panelLayout->addLayout(row);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        auto* button = new QPushButton(QString::fromStdString(buttons[i]), panel);
        button->setObjectName(kButtonName);
        // Disabling the alert first keeps a second click from completing the task again. The
        // QPointer turns null if the host deletes the alert before the posted deletion runs.
        QObject::connect(button, &QPushButton::clicked, alert, [alert, pressed, i]() mutable {
            alert->setEnabled(false);
            alert->hide();
            // Deleted on a later turn: this click is still being delivered inside it.
            dispatch::MainThread::Post([gone = QPointer<AlertView>(alert)] { delete gone.data(); });
            pressed.SetResult(static_cast<int>(i));
        });
        row->addWidget(button);
    }

    auto* outer = new QVBoxLayout(alert);
    outer->addStretch();
    outer->addWidget(panel, 0, Qt::AlignHCenter);
    outer->addStretch();

    // A child added to a visible parent stays hidden until shown; raising it puts it above its
    // siblings.
    alert->show();
    alert->raise();
    return pressed.GetTask();
}

}  // namespace platform::ui
