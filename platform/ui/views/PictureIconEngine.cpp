/*
 * Serves an icon's pixmaps from a picture that is converted to a QPixmap on first use. Painting
 * asks pixmap() for the size in device pixels; pixmap() scales, applies the style's look for the
 * mode and keeps the result in QPixmapCache. Without a picture, sizes and pixmaps come back empty.
 */
#include "platform/ui/views/PictureIconEngine.h"

#include <QApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>

#include <utility>

namespace platform::ui {

namespace {

// Pictures shrink to fit the size asked for, keeping their shape; they never grow.
QSize Fitted(QSize picture, const QSize& size) {
    // A 200x100 picture asked for at 50x50 becomes 50x25.
    if (picture.width() > size.width() || picture.height() > size.height()) picture.scale(size, Qt::KeepAspectRatio);
    return picture;
}

}  // namespace

PictureIconEngine::PictureIconEngine(graphics::ImagePtr picture) : picture_(std::move(picture)) {}

const QPixmap& PictureIconEngine::Pixmap() {
    if (!converted_) {
        if (picture_) pixmap_ = QPixmap::fromImage(picture_->Native());  // waits for the decode
        // Set even when there is no picture, so the conversion is tried only once.
        converted_ = true;
    }
    return pixmap_;
}

QSize PictureIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State) {
    const QPixmap& pixmap = Pixmap();
    return pixmap.isNull() ? QSize() : Fitted(pixmap.size(), size);
}

QPixmap PictureIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) {
    QPixmap pixmap = Pixmap();
    if (pixmap.isNull()) return {};
    const QSize fitted = Fitted(pixmap.size(), size);
    // The key holds all that shapes the result; a changed palette gives a new key, so old disabled
    // looks are not reused.
    const QString key = QStringLiteral("sivarond_icon_%1_%2_%3x%4_%5")
                            .arg(pixmap.cacheKey())
                            .arg(QGuiApplication::palette().cacheKey())
                            .arg(fitted.width())
                            .arg(fitted.height())
                            .arg(static_cast<int>(mode));
    if (QPixmapCache::find(key, &pixmap)) return pixmap;
    if (pixmap.size() != fitted) pixmap = pixmap.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Styles exist only with a QApplication; under another application class the plain scaled
    // picture is used.
    if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QStyleOption option(0);
        option.palette = QGuiApplication::palette();
        const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
        if (!generated.isNull()) pixmap = generated;
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

void PictureIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) {
    const QPaintDevice* device = painter->device();
    const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
    // A 16x16 rect on a device with ratio 2 asks for 32x32 pixels.
    painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
}

// The copy shares the picture and takes along an already converted pixmap.
QIconEngine* PictureIconEngine::clone() const { return new PictureIconEngine(*this); }

}  // namespace platform::ui
