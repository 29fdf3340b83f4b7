#pragma once

#include <QObject>

#include <functional>
#include <string>

namespace platform::ui {

// Connects a widget's signal, found by name, to a handler. Lives as a child of
// the widget, so the connection ends with it.
class ActionRelay : public QObject {
    Q_OBJECT

public:
    static bool HasSignal(const QMetaObject& meta, const std::string& signal);
    // False when `sender` has no signal of that name.
    static bool Connect(QObject* sender, const std::string& signal, std::string what, std::function<void()> handler);

public slots:
    void Fire();

private:
    ActionRelay(QObject* parent, std::string what, std::function<void()> handler);

    std::string what_;
    std::function<void()> handler_;
};

}  // namespace platform::ui
