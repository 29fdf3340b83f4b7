/*
 * Wires a signal known only by its name to a plain function. Connect looks the name up in the
 * sender's meta-object, then makes a relay whose Fire slot runs the handler under a guard.
 */
#include "platform/ui/storyboard/ActionRelay.h"

#include "platform/dispatch/Guard.h"

#include <QMetaMethod>

namespace platform::ui {

namespace {
int FindSignal(const QMetaObject& meta, const std::string& name) {
    for (int i = 0; i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        // Inherited methods count too, and among overloads the lowest index wins, so the signature
        // cannot be chosen.
        if (method.methodType() == QMetaMethod::Signal && method.name().toStdString() == name) return i;
    }
    return -1;
}
}  // namespace

bool ActionRelay::HasSignal(const QMetaObject& meta, const std::string& signal) {
    return FindSignal(meta, signal) >= 0;
}

bool ActionRelay::Connect(QObject* sender, const std::string& signal, std::string what,
                          std::function<void()> handler) {
    const int index = FindSignal(*sender->metaObject(), signal);
    if (index < 0) return false;
    auto* relay = new ActionRelay(sender, std::move(what), std::move(handler));
    // Fire takes no arguments, so it fits a signal of any signature; Qt drops the extra ones, such
    // as the bool of clicked(bool).
    const QMetaMethod slot = relay->metaObject()->method(relay->metaObject()->indexOfSlot("Fire()"));
    QObject::connect(sender, sender->metaObject()->method(index), relay, slot);
    return true;
}

ActionRelay::ActionRelay(QObject* parent, std::string what, std::function<void()> handler)
    : QObject(parent), what_(std::move(what)), handler_(std::move(handler)) {}

void ActionRelay::Fire() {
    // An exception must not unwind through Qt's event dispatch (that aborts the process).
    dispatch::RunGuarded("ui: " + what_, handler_);
}

}  // namespace platform::ui
