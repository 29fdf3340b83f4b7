#pragma once

#include <QObject>

#include <functional>
#include <string>
#include <type_traits>

namespace platform::ui {

class Segue;
class ViewController;

// One named handler of a screen class (or of a table cell class): an action
// (wired to a widget's signal by the storyboard; called with the widget as
// sender) or an unwind action (called on the screen an unwind segue returns to).
struct ActionBinding {
    std::string Name;
    std::function<void(QObject& owner, QObject* sender)> Invoke;   // set for actions; owner: a screen or cell
    std::function<void(ViewController&, Segue&)> Unwind;           // set for unwind actions
};

template <class Owner>
ActionBinding Action(std::string name, void (Owner::*handler)(QObject* sender)) {
    static_assert(std::is_base_of_v<QObject, Owner>, "actions belong to screens and cells");
    return {std::move(name),
            [handler](QObject& owner, QObject* sender) { (static_cast<Owner&>(owner).*handler)(sender); }, {}};
}

template <class Screen>
ActionBinding UnwindAction(std::string name, void (Screen::*handler)(Segue& segue)) {
    return {std::move(name), {},
            [handler](ViewController& screen, Segue& segue) { (static_cast<Screen&>(screen).*handler)(segue); }};
}

}  // namespace platform::ui
