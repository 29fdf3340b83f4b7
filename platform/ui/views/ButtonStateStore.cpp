/*
 * Keeps a button's text and icon in step with its state. The constructor takes over what the
 * layout gave the button as the normal title and image; after that setters, press and release
 * signals and the enabled-change event all end in Refresh(), which works out the state and writes
 * the matching title and image to the widget. Text or an icon set directly on the button later is
 * unknown to the maps, and a Refresh() can overwrite it.
 */
#include "platform/ui/views/ButtonStateStore.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPixmap>
#include <QStyle>

#include <algorithm>

namespace platform::ui {

namespace {
constexpr const char* kObjectName = "ui.ButtonStateStore";
constexpr const char* kSelectedProperty = "selected";  // for style sheets: [selected="true"]
}  // namespace

// The constructor parents the store to the button and names it; that lets the next call find it,
// and deletes it together with the button.
ButtonStateStore* ButtonStateStore::Of(QAbstractButton* button) {
    if (auto* store = button->findChild<ButtonStateStore*>(kObjectName, Qt::FindDirectChildrenOnly)) return store;
    return new ButtonStateStore(button);
}

ButtonStateStore::ButtonStateStore(QAbstractButton* button) : QObject(button), button_(button) {
    setObjectName(kObjectName);
    titles_[ControlState::Normal] = button->text();
    // A layout may show the button selected from the start.
    selected_ = button->property(kSelectedProperty).toBool();
    // The layout's picture too, or another state's picture would replace it in every state.
    if (const QIcon icon = button->icon(); !icon.isNull()) {
        // Takes the largest size by area: of 16x16 and 32x32, 1024 beats 256. An icon that lists
        // no sizes is rendered at the button's icon size.
        const QList<QSize> sizes = icon.availableSizes();
        const QSize size = sizes.isEmpty() ? button->iconSize()
                                           : *std::max_element(sizes.begin(), sizes.end(), [](QSize a, QSize b) {
                                                 return a.width() * a.height() < b.width() * b.height();
                                             });
        images_[ControlState::Normal] = icon.pixmap(size).toImage();
    }
    // Enabling has no signal to connect to, so it is caught as an event.
    button->installEventFilter(this);
    connect(button, &QAbstractButton::pressed, this, &ButtonStateStore::Refresh);
    connect(button, &QAbstractButton::released, this, &ButtonStateStore::Refresh);
}

std::optional<QString> ButtonStateStore::Title(ControlState state) const {
    auto it = titles_.find(state);
    return it == titles_.end() ? std::nullopt : std::optional<QString>(it->second);
}

// nullopt removes the state's own title, while an empty string is kept as a title and blocks the
// fallback.
void ButtonStateStore::SetTitle(ControlState state, std::optional<QString> title) {
    if (title)
        titles_[state] = *title;
    else
        titles_.erase(state);
    Refresh();
}

QImage ButtonStateStore::Image(ControlState state) const {
    auto it = images_.find(state);
    return it == images_.end() ? QImage() : it->second;
}

void ButtonStateStore::SetImage(ControlState state, const QImage& image) {
    if (image.isNull())
        images_.erase(state);
    else
        images_[state] = image;
    Refresh();
}

void ButtonStateStore::SetSelected(bool selected) {
    selected_ = selected;
    button_->setProperty(kSelectedProperty, selected);
    // Qt does not re-evaluate property selectors when a dynamic property changes; polishing again
    // applies the [selected] rules.
    button_->style()->unpolish(button_);
    button_->style()->polish(button_);
    Refresh();
}

// The order is the priority: a selected button reads Highlighted while held down and Selected
// again on release, and a disabled one reads Disabled even if selected.
ControlState ButtonStateStore::CurrentState() const {
    if (!button_->isEnabled()) return ControlState::Disabled;
    if (button_->isDown()) return ControlState::Highlighted;
    if (selected_) return ControlState::Selected;
    return ControlState::Normal;
}

void ButtonStateStore::Refresh() {
    const ControlState state = CurrentState();
    auto title = titles_.find(state);
    if (title == titles_.end()) title = titles_.find(ControlState::Normal);
    const QString text = title == titles_.end() ? QString() : title->second;
    if (button_->text() != text) button_->setText(text);

    auto image = images_.find(state);
    if (image == images_.end()) image = images_.find(ControlState::Normal);
    // If only Highlighted has an image, going back to Normal finds none and clears the icon, so
    // the pressed picture does not linger. With no images stored, the icon is left alone.
    if (image != images_.end())
        button_->setIcon(QIcon(QPixmap::fromImage(image->second)));
    else if (!images_.empty())
        button_->setIcon(QIcon());
}

bool ButtonStateStore::eventFilter(QObject* watched, QEvent* event) {
    // Also arrives when a parent widget is enabled or disabled. The event is not consumed, so the
    // button still handles it.
    if (watched == button_ && event->type() == QEvent::EnabledChange) Refresh();
    return QObject::eventFilter(watched, event);
}

}  // namespace platform::ui
