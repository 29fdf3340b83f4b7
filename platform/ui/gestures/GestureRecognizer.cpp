#include "platform/ui/gestures/GestureRecognizer.h"

#include "platform/dispatch/Guard.h"
#include "platform/dispatch/MainThread.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace platform::ui {

GestureRecognizer::GestureRecognizer(Handler handler) : handler_(std::move(handler)) {}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::AttachTo(QWidget* view) {
    view_ = view;
    setParent(view);
}

void GestureRecognizer::SetEnabled(bool enabled) { enabled_ = enabled; }

bool GestureRecognizer::IsTextInput(const QWidget* widget) {
    // A text view's touches land on its viewport, inside it.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w))
            return true;
    return false;
}

void GestureRecognizer::Recognize() {
    dispatch::MainThread::Post(this, [this] {
        // A copy: the handler may remove the view, and this recognizer with it.
        const Handler handler = handler_;
        if (handler) dispatch::RunGuarded("ui: a gesture handler", handler);
    });
}

}  // namespace platform::ui
