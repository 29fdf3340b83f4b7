#pragma once

#include <QMetaObject>

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace platform::ui {

class ViewController;

// One outlet of a screen class: the layout widget of that name is wrapped and
// stored in the screen's member when the screen's view loads.
struct OutletBinding {
    std::string Name;
    std::string Kind;                                   // the wrapper's kind, for messages
    std::function<bool(const QMetaObject&)> Accepts;    // may a widget of this class stand behind it
    std::function<void(ViewController&, QWidget*)> Bind;
};

// Declares the outlet `name` held in `member` (a std::unique_ptr of a wrapper:
// View, Label, Button, ImageView...).
template <class Screen, class Wrapper>
OutletBinding Outlet(std::string name, std::unique_ptr<Wrapper> Screen::*member) {
    return {std::move(name), Wrapper::kKind, [](const QMetaObject& meta) { return Wrapper::Accepts(meta); },
            [member](ViewController& screen, QWidget* widget) {
                static_cast<Screen&>(screen).*member = std::make_unique<Wrapper>(widget);
            }};
}

}  // namespace platform::ui
