/*
 * Serves an icon from a list of pictures, each tied to a mode and state, and turns them into
 * pixmaps only on demand. Measuring and painting both go through BestMatch, which picks the entry,
 * has PixmapOf convert it and drops entries whose picture is empty, so a returned entry holds a
 * usable pixmap. The scaled and styled results are kept in the shared QPixmapCache, while the
 * converted originals stay in the entries.
 */
#include "platform/ui/PictureIconEngine.h"

#include <QApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>

#include <array>
#include <utility>

namespace platform::ui {

namespace {

// Pictures shrink to fit the size asked for, keeping their shape; they never grow.
QSize Fitted(QSize picture, const QSize& size) {
    // A 64x32 picture asked for at 16x16 becomes 16x8; one of 10x10 stays as it is.
    if (picture.width() > size.width() || picture.height() > size.height()) picture.scale(size, Qt::KeepAspectRatio);
    return picture;
}

}  // namespace

PictureIconEngine::PictureIconEngine(std::vector<Picture> pictures) {
    entries_.reserve(pictures.size());
    for (auto& picture : pictures)
        if (picture.image) entries_.push_back({std::move(picture), {}, false});
}

const QPixmap& PictureIconEngine::PixmapOf(Entry& entry) {
    // The flag records the attempt, not its success, so an empty result is not converted again.
    if (!entry.converted) {
        entry.pixmap = QPixmap::fromImage(entry.picture.image->Native());  // waits for the decode
        entry.converted = true;
    }
    return entry.pixmap;
}

PictureIconEngine::Entry* PictureIconEngine::BestMatch(QIcon::Mode mode, QIcon::State state) {
    const QIcon::State other = state == QIcon::On ? QIcon::Off : QIcon::On;
    std::array<std::pair<QIcon::Mode, QIcon::State>, 8> order;
    // With only a Normal/Off picture, a request for Disabled/On reaches it as the fifth choice of
    // the first table.
    if (mode == QIcon::Disabled || mode == QIcon::Selected) {
        const QIcon::Mode opposite = mode == QIcon::Disabled ? QIcon::Selected : QIcon::Disabled;
        order = {{{mode, state},
                  {QIcon::Normal, state},
                  {QIcon::Active, state},
                  {mode, other},
                  {QIcon::Normal, other},
                  {QIcon::Active, other},
                  {opposite, state},
                  {opposite, other}}};
    } else {
        const QIcon::Mode opposite = mode == QIcon::Normal ? QIcon::Active : QIcon::Normal;
        order = {{{mode, state},
                  {opposite, state},
                  {mode, other},
                  {opposite, other},
                  {QIcon::Disabled, state},
                  {QIcon::Selected, state},
                  {QIcon::Disabled, other},
                  {QIcon::Selected, other}}};
    }
    for (;;) {
        Entry* found = nullptr;
        for (const auto& [m, s] : order) {
            for (auto& entry : entries_)
                if (entry.picture.mode == m && entry.picture.state == s) {
                    found = &entry;
                    break;
                }
            if (found) break;
        }
        if (!found) return nullptr;
        if (!PixmapOf(*found).isNull()) return found;
        // Erasing moves the later entries and makes `found` stale, so the search starts over; each
        // round removes one entry, so it ends.
        entries_.erase(entries_.begin() + (found - entries_.data()));  // a file that would not decode
    }
}

QSize PictureIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    Entry* entry = BestMatch(mode, state);
    return entry ? Fitted(entry->pixmap.size(), size) : QSize();
}

QPixmap PictureIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    Entry* entry = BestMatch(mode, state);
    if (!entry) return {};
    QPixmap pixmap = entry->pixmap;
    const QSize fitted = Fitted(pixmap.size(), size);
    // The key covers the source pixmap, the picture's mode and the requested one, the palette the
    // style draws with, and the final size; leaving one out could return a pixmap made for another
    // look.
    const QString key = QStringLiteral("sivarond_icon_%1_%2_%3_%4x%5_%6")
                            .arg(pixmap.cacheKey())
                            .arg(static_cast<int>(entry->picture.mode))
                            .arg(QGuiApplication::palette().cacheKey())
                            .arg(fitted.width())
                            .arg(fitted.height())
                            .arg(static_cast<int>(mode));
    if (QPixmapCache::find(key, &pixmap)) return pixmap;
    // `fitted` already has the picture's shape, so the ratio is ignored to land on exactly that
    // size.
    if (pixmap.size() != fitted) pixmap = pixmap.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The looks of the modes the icon has no picture for come from the style, as for Qt's own icons.
    if (entry->picture.mode != mode && mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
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
    // Asks for device pixels: a 16x16 rect at ratio 2 requests a 32x32 pixmap.
    const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
    painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
}

// The copy takes along the pixmaps converted so far.
QIconEngine* PictureIconEngine::clone() const { return new PictureIconEngine(*this); }

}  // namespace platform::ui
