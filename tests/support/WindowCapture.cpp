/*
 * Paints a widget tree into an image at a chosen scale; the current-window and saving functions
 * all go through Render. A missing widget or window gives a null image, which the saving functions
 * report as false.
 */
#include "support/WindowCapture.h"

#include "platform/ui/Window.h"

#include <QPainter>
#include <QWidget>

namespace support {

QImage WindowCapture::Render(QWidget* widget, double scale) {
    if (!widget) return {};
    // The size is in pixels: a 100 by 50 widget at scale 2 needs 200 by 100.
    QImage image(widget->size() * scale, QImage::Format_ARGB32_Premultiplied);
    // Lets the painter keep working in points while it fills the larger image.
    image.setDevicePixelRatio(scale);
    // A new QImage holds uninitialised memory, so areas the widget leaves unpainted would show
    // garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    widget->render(&painter);
    painter.end();
    // Callers then see an image whose points are its pixels.
    image.setDevicePixelRatio(1.0);
    return image;
}

QImage WindowCapture::RenderCurrentWindow(double scale) {
    auto* window = platform::ui::Window::Current();
    return window ? Render(window->Canvas(), scale) : QImage();
}

bool WindowCapture::SaveWidget(QWidget* widget, const std::filesystem::path& file, double scale) {
    const QImage image = Render(widget, scale);
    return !image.isNull() && image.save(QString::fromStdString(file.string()), "PNG");
}

bool WindowCapture::SaveCurrentWindow(const std::filesystem::path& file, double scale) {
    const QImage image = RenderCurrentWindow(scale);
    return !image.isNull() && image.save(QString::fromStdString(file.string()), "PNG");
}

}  // namespace support
