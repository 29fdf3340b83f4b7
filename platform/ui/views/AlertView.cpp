#include "platform/ui/views/AlertView.h"

#include "platform/dispatch/Guard.h"
#include "platform/dispatch/MainThread.h"
#include "platform/ui/views/ShownText.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace platform::ui {

AlertView::AlertView(QWidget* host) : QWidget(host) {
    setObjectName(kObjectName);
    setGeometry(host->rect());
}

AlertView::~AlertView() { answer_.SetResult(kClosed); }

void AlertView::Finish(int index) {
    if (answer_.IsCompleted()) return;
    setEnabled(false);
    hide();
    // Deleted on a later turn: a click is still being delivered inside it.
    dispatch::MainThread::Post(this, [this] { delete this; });
    // A copy: what the answer resumes may delete this alert.
    auto answer = answer_;
    answer.SetResult(index);
}

void AlertView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 100));
}

AlertView* AlertView::Open(QWidget* host, const std::string& title, const std::string& message,
                           const std::vector<std::string>& buttons) {
    auto* alert = new AlertView(host);

    auto* panel = new QFrame(alert);
    panel->setObjectName("ui.AlertPanel");
    panel->setFixedWidth(kPanelWidth);
    panel->setStyleSheet(QString("QFrame#ui\\.AlertPanel { background: #f2f2f2; border-radius: 12px; }"
                                 "QLabel { color: black; }"
                                 "QPushButton { border: none; border-top: 1px solid #c8c7cc; color: #007aff;"
                                 " font-size: %1px; min-height: 44px; padding: 0 %2px; background: transparent; }"
                                 "QPushButton[leading=\"true\"] { border-right: 1px solid #c8c7cc; }"
                                 "QPushButton:pressed { background: #e0e0e0; }")
                             .arg(kButtonFontSize)
                             .arg(kButtonPadding));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 18, 0, 0);
    panelLayout->setSpacing(6);

    auto addLabel = [&](const std::string& text, bool bold) {
        if (text.empty()) return;
        // Messages carry outside text (a file's path, a service's words): plain, never markup.
        auto* label = new QLabel(ShownText::Of(text), panel);
        label->setTextFormat(Qt::PlainText);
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

    // Two buttons sit side by side when both titles fit there, any other
    // number (or longer titles) one under the other.
    QFont buttonFont = panel->font();
    buttonFont.setPixelSize(kButtonFontSize);
    const QFontMetrics metrics(buttonFont);
    const bool sideBySide =
        buttons.size() == 2 && std::all_of(buttons.begin(), buttons.end(), [&](const std::string& title) {
            return metrics.horizontalAdvance(ShownText::Of(title)) + 2 * kButtonPadding <= kPanelWidth / 2;
        });
    QBoxLayout* row = sideBySide ? static_cast<QBoxLayout*>(new QHBoxLayout())
                                 : static_cast<QBoxLayout*>(new QVBoxLayout());
    row->setSpacing(0);
    panelLayout->addLayout(row);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        auto* button = new QPushButton(ShownText::Of(buttons[i]), panel);
        button->setObjectName(kButtonName);
        button->setProperty("leading", sideBySide && i == 0);
        QObject::connect(button, &QPushButton::clicked, alert, [alert, i] {
            dispatch::RunGuarded("ui: answering an alert", [&] { alert->Finish(static_cast<int>(i)); });
        });
        row->addWidget(button);
    }

    // Centred, the panel would get the height of its size hint, which guesses
    // the wrapped labels' width and can cut a long message short.
    panel->setMinimumHeight(panel->heightForWidth(kPanelWidth));
    auto* outer = new QVBoxLayout(alert);
    outer->addStretch();
    outer->addWidget(panel, 0, Qt::AlignHCenter);
    outer->addStretch();

    alert->show();
    alert->raise();
    return alert;
}

}  // namespace platform::ui
