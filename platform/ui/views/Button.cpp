/*
 * Gives callers std::string and Image access to a QAbstractButton, while titles, images and
 * selection live in the ButtonStateStore attached to the widget. Calls first resolve the widget
 * through button(); without one, setters do nothing and getters answer empty, false or Disabled.
 * The enabled flag and the text on show are read from the widget itself.
 */
#include "platform/ui/views/Button.h"

#include "platform/ui/views/ButtonStateStore.h"
#include "platform/ui/views/PictureIconEngine.h"
#include "platform/ui/views/ResourcePicture.h"
#include "platform/ui/views/ShownText.h"

#include <QAbstractButton>

namespace platform::ui {

bool Button::Accepts(const QMetaObject& meta) { return meta.inherits(&QAbstractButton::staticMetaObject); }

QAbstractButton* Button::button() const { return qobject_cast<QAbstractButton*>(widget_.data()); }

std::string Button::Title(ControlState state) const {
    auto* b = button();
    if (!b) return {};
    return ButtonStateStore::Of(b)->Title(state).value_or(QString()).toStdString();
}

// Hands the store a title, not nullopt, so a state given one here no longer falls back to the
// normal title.
void Button::SetTitle(const std::string& title, ControlState state) {
    if (auto* b = button()) ButtonStateStore::Of(b)->SetTitle(state, ShownText::Of(title));
}

std::string Button::CurrentTitle() const { return button() ? button()->text().toStdString() : std::string(); }

ControlState Button::CurrentState() const {
    auto* b = button();
    return b ? ButtonStateStore::Of(b)->CurrentState() : ControlState::Disabled;
}

// Wraps the stored pixels anew on each call, so the pointer differs from the one given to
// SetImage.
graphics::ImagePtr Button::GetImage(ControlState state) const {
    auto* b = button();
    if (!b) return nullptr;
    const QImage image = ButtonStateStore::Of(b)->Image(state);
    return image.isNull() ? nullptr : std::make_shared<const graphics::Image>(image);
}

// Sets the icon on the widget, past the store. A store copies the icon only when it is
// constructed, so this has to run before the first ButtonStateStore::Of for the picture to count
// as the normal image.
void Button::ApplyLayoutProperties(QWidget* widget) {
    auto* b = qobject_cast<QAbstractButton*>(widget);
    if (!b) return;
    const QString name = b->property(kIconResourceProperty).toString();
    if (name.isEmpty()) return;
    if (auto picture = ResourcePicture(name)) b->setIcon(QIcon(new PictureIconEngine(std::move(picture))));
}

// A null picture becomes a null QImage, which makes the store drop the state's image.
void Button::SetImage(const graphics::ImagePtr& image, ControlState state) {
    if (auto* b = button()) ButtonStateStore::Of(b)->SetImage(state, image ? image->Native() : QImage());
}

bool Button::Enabled() const { return button() && button()->isEnabled(); }

void Button::SetEnabled(bool enabled) {
    if (auto* b = button()) {
        ButtonStateStore::Of(b);  // so that the title follows the change
        b->setEnabled(enabled);
    }
}

bool Button::Selected() const {
    auto* b = button();
    return b && ButtonStateStore::Of(b)->Selected();
}

void Button::SetSelected(bool selected) {
    if (auto* b = button()) ButtonStateStore::Of(b)->SetSelected(selected);
}

}  // namespace platform::ui
