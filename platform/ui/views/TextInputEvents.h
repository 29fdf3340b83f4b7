#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace platform::ui {

// The editing handlers of one text input (a QLineEdit or a QTextEdit), kept
// on the input itself (as a child object) so that every wrapper of it sees
// the same ones. Editing begins when an editable input takes the keyboard
// focus and ends when it loses it. Handlers run guarded on the main thread.
class TextInputEvents : public QObject {
public:
    // The handlers of `input`, made on first use.
    static TextInputEvents* Of(QWidget* input);

    std::function<void()> BeganEditing;
    std::function<void()> EndedEditing;
    std::function<void()> EditingChanged;  // the user changed the text (line edits)
    std::function<bool()> ShouldReturn;    // the user pressed Return (line edits)

    bool IsEditing() const { return editing_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TextInputEvents(QWidget* input);
    bool Editable() const;
    bool BeingDestroyed() const;

    QWidget* input_;
    bool editing_ = false;
};

}  // namespace platform::ui
