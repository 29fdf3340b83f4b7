#include "platform/ui/views/Label.h"

#include "platform/graphics/QtColor.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>
#include <cmath>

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
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, graphics::ToQColor(color));
    l->setPalette(palette);
}

Label::TextAlignment Label::Alignment() const {
    const Qt::Alignment horizontal = label() ? label()->alignment() & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
    if (horizontal & Qt::AlignHCenter) return TextAlignment::Center;
    if (horizontal & Qt::AlignRight) return TextAlignment::Right;
    return TextAlignment::Left;
}

void Label::SetAlignment(TextAlignment alignment) {
    auto* l = label();
    if (!l) return;
    const Qt::Alignment horizontal = alignment == TextAlignment::Center  ? Qt::AlignHCenter
                                     : alignment == TextAlignment::Right ? Qt::AlignRight
                                                                         : Qt::AlignLeft;
    l->setAlignment(horizontal | Qt::AlignVCenter);
}

std::string Label::FontName() const { return label() ? label()->font().family().toStdString() : std::string(); }

double Label::FontSize() const {
    if (!label()) return 0.0;
    const QFont font = label()->font();
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * label()->logicalDpiY() / 72.0;
}

void Label::SetFont(const std::string& name, double size) {
    auto* l = label();
    if (!l) return;
    QFont font = l->font();
    font.setFamily(QString::fromStdString(name));
    // The window shows one pixel per point.
    if (size > 0) font.setPixelSize(static_cast<int>(std::lround(size)));
    l->setFont(font);
}

void Label::ShrinkFontToFit(double minimumSize) {
    auto* l = label();
    if (!l) return;
    QFont font = l->font();
    const int minimum = std::max(1, static_cast<int>(std::lround(minimumSize)));
    int size = static_cast<int>(std::lround(FontSize()));
    while (size > minimum && QFontMetrics(font).horizontalAdvance(l->text()) > l->width()) {
        font.setPixelSize(--size);
    }
    l->setFont(font);
}

void Label::ApplyLayoutProperties(QWidget* widget) {
    if (const QVariant color = widget->property(kTextColorProperty); color.canConvert<QColor>()) {
        Label(widget).SetTextColor(graphics::FromQColor(color.value<QColor>()));
    }
}

}  // namespace platform::ui
