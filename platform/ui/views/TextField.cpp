/*
 * Forwards text, placeholder and masking to a QLineEdit, and stores editing handlers in the
 * TextInputEvents object attached to it. Each call looks the line edit up through field(), so
 * without one the getters answer empty or false and the setters do nothing. Handlers belong to the
 * input, so they outlive this wrapper.
 */
#include "platform/ui/views/TextField.h"

#include "platform/ui/views/TextInputEvents.h"

#include <QLineEdit>

namespace platform::ui {

// Subclasses of QLineEdit pass too.
bool TextField::Accepts(const QMetaObject& meta) { return meta.inherits(&QLineEdit::staticMetaObject); }

QLineEdit* TextField::field() const { return qobject_cast<QLineEdit*>(widget_.data()); }

std::string TextField::Text() const { return field() ? field()->text().toStdString() : std::string(); }

void TextField::SetText(const std::string& text) {
    if (auto* f = field()) f->setText(QString::fromStdString(text));
}

std::string TextField::Placeholder() const {
    return field() ? field()->placeholderText().toStdString() : std::string();
}

void TextField::SetPlaceholder(const std::string& placeholder) {
    if (auto* f = field()) f->setPlaceholderText(QString::fromStdString(placeholder));
}

// Every echo mode but Normal counts as secure, so NoEcho and PasswordEchoOnEdit also read as true,
// although the setter chooses only between Password and Normal.
bool TextField::SecureTextEntry() const { return field() && field()->echoMode() != QLineEdit::Normal; }

void TextField::SetSecureTextEntry(bool secure) {
    if (auto* f = field()) f->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}

void TextField::SetBeginEditingHandler(std::function<void()> handler) {
    if (auto* f = field()) TextInputEvents::Of(f)->BeganEditing = std::move(handler);
}

void TextField::SetEditingChangedHandler(std::function<void()> handler) {
    if (auto* f = field()) TextInputEvents::Of(f)->EditingChanged = std::move(handler);
}

void TextField::SetShouldReturnHandler(std::function<bool()> handler) {
    if (auto* f = field()) TextInputEvents::Of(f)->ShouldReturn = std::move(handler);
}

void TextField::SetEndEditingHandler(std::function<void()> handler) {
    if (auto* f = field()) TextInputEvents::Of(f)->EndedEditing = std::move(handler);
}

}  // namespace platform::ui
