#pragma once

#include <functional>
#include <string>

class QObject;

namespace platform::ui {

class Segue;
class ViewController;

// One named handler of a screen class: an action (wired to a widget's signal
// by the storyboard; called with the widget as sender) or an unwind action
// (called on the screen an unwind segue returns to).
struct ActionBinding {
    std::string Name;
    std::function<void(ViewController&, QObject* sender)> Invoke;  // set for actions
    std::function<void(ViewController&, Segue&)> Unwind;           // set for unwind actions
};

template <class Screen>
ActionBinding Action(std::string name, void (Screen::*handler)(QObject* sender)) {
    return {std::move(name),
            [handler](ViewController& screen, QObject* sender) { (static_cast<Screen&>(screen).*handler)(sender); },
            {}};
}

template <class Screen>
ActionBinding UnwindAction(std::string name, void (Screen::*handler)(Segue& segue)) {
    return {std::move(name), {},
            [handler](ViewController& screen, Segue& segue) { (static_cast<Screen&>(screen).*handler)(segue); }};
}

}  // namespace platform::ui
