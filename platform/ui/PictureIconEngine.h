#pragma once

#include "platform/graphics/Image.h"

#include <QIcon>
#include <QIconEngine>
#include <QPixmap>

#include <vector>

namespace platform::ui {

// An icon whose pictures may still be decoding elsewhere (Image::FromFileWhenUsed):
// it waits for a picture only when it is first painted or measured. Draws as
// Qt's own file icons do: a picture for each mode and state it has, the
// others made from it by the style (the greyed disabled look), scaled down to
// fit the size asked for, never up.
class PictureIconEngine : public QIconEngine {
public:
    struct Picture {
        graphics::ImagePtr image;
        QIcon::Mode mode = QIcon::Normal;
        QIcon::State state = QIcon::Off;
    };

    explicit PictureIconEngine(std::vector<Picture> pictures);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;

private:
    struct Entry {
        Picture picture;
        QPixmap pixmap;  // made from the picture when first needed
        bool converted = false;
    };
    // The entry to draw for a mode and state, by Qt's order of fallbacks; one
    // whose picture turns out empty is dropped. Null when none is left.
    Entry* BestMatch(QIcon::Mode mode, QIcon::State state);
    const QPixmap& PixmapOf(Entry& entry);

    std::vector<Entry> entries_;
};

}  // namespace platform::ui
