/*
 * Gives a QLabel the platform's string and colour types. Each accessor casts the held widget anew,
 * so when that is gone or no QLabel, getters return empty or default values and setters do
 * nothing.
 */
#include "platform/ui/Label.h"

#include "platform/graphics/QtColor.h"

#include <QLabel>

namespace platform::ui {

bool Label::Accepts(const QMetaObject& meta) { return meta.inherits(&QLabel::staticMetaObject); }

std::unique_ptr<QWidget> Label::Create(const Rect& frame) {
    auto label = std::make_unique<QLabel>();
    Label(label.get()).SetFrame(frame);
    return label;
}

QLabel* Label::label() const { return qobject_cast<QLabel*>(widget_.data()); }

std::string Label::Text() const { return label() ? label()->text().toStdString() : std::string(); }

void Label::SetText(const std::string& text) {
    if (auto* l = label()) l->setText(QString::fromStdString(text));
}

graphics::Color Label::TextColor() const {
    if (!label()) return {};
    return graphics::FromQColor(label()->palette().color(QPalette::WindowText));
}

void Label::SetTextColor(const graphics::Color& color) {
    auto* l = label();
    if (!l) return;
    // Changes one role in a copy of the palette, so the label's other colours stay.
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, graphics::ToQColor(color));
    l->setPalette(palette);
}

void Label::ApplyLayoutProperties(QWidget* widget) {
    // Without the property the variant is invalid and the colour stays as it was; on a widget that
    // is no label, SetTextColor does nothing.
    if (const QVariant color = widget->property(kTextColorProperty); color.canConvert<QColor>()) {
        Label(widget).SetTextColor(graphics::FromQColor(color.value<QColor>()));
    }
}

}  // namespace platform::ui
