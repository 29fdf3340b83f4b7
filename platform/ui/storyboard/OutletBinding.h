#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

class QWidget;

namespace platform::ui {

// One outlet of a screen class (or of a table cell class): the layout widget
// of that name is wrapped and stored in the owner's member when its view loads.
struct OutletBinding {
    std::string Name;
    std::string Kind;                                   // the wrapper's kind, for messages
    std::function<bool(const QMetaObject&)> Accepts;    // may a widget of this class stand behind it
    std::function<void(QObject& owner, QWidget*)> Bind;  // owner: a screen or cell of the declaring class
};

// Declares the outlet `name` held in `member` (a std::unique_ptr of a wrapper:
// View, Label, Button, ImageView...).
template <class Owner, class Wrapper>
OutletBinding Outlet(std::string name, std::unique_ptr<Wrapper> Owner::*member) {
    static_assert(std::is_base_of_v<QObject, Owner>, "outlets belong to screens and cells");
    return {std::move(name), Wrapper::kKind, [](const QMetaObject& meta) { return Wrapper::Accepts(meta); },
            [member](QObject& owner, QWidget* widget) {
                static_cast<Owner&>(owner).*member = std::make_unique<Wrapper>(widget);
            }};
}

}  // namespace platform::ui
