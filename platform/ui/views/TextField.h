#pragma once

#include "platform/ui/views/View.h"

#include <functional>
#include <string>

class QLineEdit;

namespace platform::ui {

// Outlet wrapper for a one-line text field (a QLineEdit in the layout). Its
// handlers follow the user's editing: begin (the field takes the keyboard
// focus), changed (each change the user makes, not SetText), should-return
// (the Return key) and end (the field loses the focus). Setting a handler
// replaces the one set before.
class TextField : public View {
public:
    static constexpr const char* kKind = "text field";

    explicit TextField(QWidget* widget) : View(widget) {}
    static bool Accepts(const QMetaObject& meta);

    std::string Text() const;
    void SetText(const std::string& text);
    std::string Placeholder() const;
    void SetPlaceholder(const std::string& placeholder);
    // Off: the text shows as typed.
    bool SecureTextEntry() const;
    void SetSecureTextEntry(bool secure);

    void SetBeginEditingHandler(std::function<void()> handler);
    void SetEditingChangedHandler(std::function<void()> handler);
    // Answers whether the field should do what Return does by default.
    void SetShouldReturnHandler(std::function<bool()> handler);
    void SetEndEditingHandler(std::function<void()> handler);

private:
    QLineEdit* field() const;
};

}  // namespace platform::ui
