#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/views/ControlState.h"
#include "platform/ui/views/View.h"

#include <string>

class QAbstractButton;

namespace platform::ui {

// Outlet wrapper for a button (any QAbstractButton in the layout). Titles and
// images are kept per state; a state without its own falls back to normal.
class Button : public View {
public:
    static constexpr const char* kKind = "button";
    // A layout names a button's picture by this property, a file of the
    // resources folder, as it names an image view's (imageResource).
    static constexpr const char* kIconResourceProperty = "iconResource";

    explicit Button(QWidget* widget) : View(widget) {}
    static bool Accepts(const QMetaObject& meta);
    // The icon the layout names, decoded ahead of its first paint.
    static void ApplyLayoutProperties(QWidget* widget);

    // The title set for `state` ("" when that state has none of its own).
    std::string Title(ControlState state = ControlState::Normal) const;
    void SetTitle(const std::string& title, ControlState state = ControlState::Normal);
    // The title the button shows now.
    std::string CurrentTitle() const;
    ControlState CurrentState() const;

    // The picture set for `state`, or none.
    graphics::ImagePtr GetImage(ControlState state = ControlState::Normal) const;
    void SetImage(const graphics::ImagePtr& image, ControlState state = ControlState::Normal);

    bool Enabled() const;
    void SetEnabled(bool enabled);
    bool Selected() const;
    void SetSelected(bool selected);

private:
    QAbstractButton* button() const;
};

}  // namespace platform::ui
