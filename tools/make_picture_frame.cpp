// Draws the frame that shared pictures are composed into (resources/PictureFrame.png):
// a dark green card with a white-edged transparent window whose top-left corner is
// where the picture goes.
//   make_picture_frame <output.png>
#include "core/pictures/ImageTools.h"
#include "platform/graphics/Canvas.h"

#include <cstdio>

using platform::graphics::Canvas;
using platform::graphics::Color;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }
    constexpr float kWidth = 800, kHeight = 620;
    constexpr float kLeft = core::ImageTools::kOverlayPictureX, kTop = core::ImageTools::kOverlayPictureY;
    // Fits an 800 x 600 photo at 70 %.
    constexpr float kRight = 780, kBottom = 600;
    constexpr float kEdge = 4;
    constexpr Color kCard{28, 66, 44, 240};
    constexpr Color kEdgeColor{250, 250, 245, 255};
    constexpr Color kRule{150, 190, 140, 255};

    Canvas canvas(kWidth, kHeight);
    canvas.FillRect(0, 0, kWidth, kTop, kCard);
    canvas.FillRect(0, kBottom, kWidth, kHeight - kBottom, kCard);
    canvas.FillRect(0, kTop, kLeft, kBottom - kTop, kCard);
    canvas.FillRect(kRight, kTop, kWidth - kRight, kBottom - kTop, kCard);

    canvas.FillRect(kLeft - kEdge, kTop - kEdge, kRight - kLeft + 2 * kEdge, kEdge, kEdgeColor);
    canvas.FillRect(kLeft - kEdge, kBottom, kRight - kLeft + 2 * kEdge, kEdge, kEdgeColor);
    canvas.FillRect(kLeft - kEdge, kTop, kEdge, kBottom - kTop, kEdgeColor);
    canvas.FillRect(kRight, kTop, kEdge, kBottom - kTop, kEdgeColor);

    // A rule under the caption area.
    canvas.FillRect(40, 140, kWidth - 80, 2, kRule);

    const auto frame = canvas.TakeImage();
    if (!frame || !frame->SavePng(argv[1])) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
