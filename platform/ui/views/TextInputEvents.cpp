#include "platform/ui/views/TextInputEvents.h"

#include "platform/dispatch/Guard.h"

#include <QEvent>
#include <QLineEdit>
#include <QTextEdit>

namespace platform::ui {

namespace {
constexpr const char* kObjectName = "ui.TextInputEvents";

// A copy is called: a handler may replace itself.
void Run(const char* what, std::function<void()> handler) {
    if (handler) dispatch::RunGuarded(what, handler);
}
}  // namespace

TextInputEvents* TextInputEvents::Of(QWidget* input) {
    if (auto* events = input->findChild<TextInputEvents*>(kObjectName, Qt::FindDirectChildrenOnly)) return events;
    return new TextInputEvents(input);
}

TextInputEvents::TextInputEvents(QWidget* input) : QObject(input), input_(input) {
    setObjectName(kObjectName);
    input->installEventFilter(this);
    if (auto* line = qobject_cast<QLineEdit*>(input)) {
        connect(line, &QLineEdit::textEdited, this, [this] { Run("ui: an editing-changed handler", EditingChanged); });
        connect(line, &QLineEdit::returnPressed, this, [this] {
            // Its answer would let the field do what Return does by default;
            // a single-line field here does nothing more, so it is not needed.
            if (auto handler = ShouldReturn) dispatch::RunGuarded("ui: a should-return handler", [&] { handler(); });
        });
    }
}

bool TextInputEvents::Editable() const {
    if (auto* line = qobject_cast<QLineEdit*>(input_)) return !line->isReadOnly() && line->isEnabled();
    if (auto* text = qobject_cast<QTextEdit*>(input_)) return !text->isReadOnly() && text->isEnabled();
    return false;
}

bool TextInputEvents::BeingDestroyed() const {
    // An input destroyed while it has the focus loses it on the way; its
    // screen is going too, so its handler must not run then.
    for (QWidget* w = input_; w; w = w->parentWidget())
        if (qt_qwidget_data(w)->in_destructor) return true;
    return false;
}

bool TextInputEvents::eventFilter(QObject* watched, QEvent* event) {
    if (watched != input_) return false;
    if (event->type() == QEvent::FocusIn && !editing_ && Editable()) {
        editing_ = true;
        Run("ui: a begin-editing handler", BeganEditing);
    } else if (event->type() == QEvent::FocusOut && editing_) {
        editing_ = false;
        if (!BeingDestroyed()) Run("ui: an end-editing handler", EndedEditing);
    }
    return false;
}

}  // namespace platform::ui
