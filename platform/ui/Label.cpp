#include "platform/ui/Label.h"

#include <QColor>
#include <QLabel>

namespace platform::ui {

bool Label::Accepts(const QMetaObject& meta) { return meta.inherits(&QLabel::staticMetaObject); }

QLabel* Label::label() const { return qobject_cast<QLabel*>(widget_.data()); }

std::string Label::Text() const { return label() ? label()->text().toStdString() : std::string(); }

void Label::SetText(const std::string& text) {
    if (auto* l = label()) l->setText(QString::fromStdString(text));
}

namespace {
graphics::Color FromQColor(const QColor& c) {
    return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
            static_cast<std::uint8_t>(c.blue()), static_cast<std::uint8_t>(c.alpha())};
}
}  // namespace

graphics::Color Label::TextColor() const {
    if (!label()) return {};
    return FromQColor(label()->palette().color(QPalette::WindowText));
}

void Label::SetTextColor(const graphics::Color& color) {
    auto* l = label();
    if (!l) return;
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, QColor(color.red, color.green, color.blue, color.alpha));
    l->setPalette(palette);
}

void Label::ApplyLayoutProperties(QWidget* widget) {
    if (const QVariant color = widget->property(kTextColorProperty); color.canConvert<QColor>()) {
        Label(widget).SetTextColor(FromQColor(color.value<QColor>()));
    }
}

}  // namespace platform::ui
