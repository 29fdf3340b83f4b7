#pragma once

#include "platform/graphics/Image.h"

#include <QIcon>
#include <QIconEngine>
#include <QPixmap>

namespace platform::ui {

// An icon whose picture may still be decoding elsewhere (ResourcePicture): it
// waits for the picture only when it is first painted or measured. Draws as
// Qt's own file icons do: the picture scaled down to fit the size asked for,
// never up, and the looks of the other modes (the greyed disabled one) made
// from it by the style.
class PictureIconEngine : public QIconEngine {
public:
    explicit PictureIconEngine(graphics::ImagePtr picture);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;

private:
    const QPixmap& Pixmap();

    graphics::ImagePtr picture_;
    QPixmap pixmap_;  // made from the picture when first needed
    bool converted_ = false;
};

}  // namespace platform::ui
