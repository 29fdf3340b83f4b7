/*
 * Loads, scales, crops, frames and labels pictures by drawing them onto fresh canvases and taking
 * the resulting image. Both compose methods go through ComposeCanvas, which places the shrunk
 * picture first and the frame over it; DrawLine adds text for both text methods. Nothing is kept
 * between calls, and the frame file is opened again for each composition.
 */
#include "core/pictures/ImageTools.h"

#include "core/support/Logger.h"
#include "platform/Files.h"
#include "platform/graphics/Canvas.h"

#include <algorithm>

using platform::graphics::Canvas;
using platform::graphics::Image;

namespace core {

namespace {

// Opens the frame's canvas and draws the shrunk picture and the frame into it.
// Without the frame file the canvas just holds the picture where the frame would
// place it, so text positions mean the same either way.
Canvas ComposeCanvas(const ImageTools::Picture& picture) {
    const auto overlayPath = platform::Files::Resource(ImageTools::kOverlayFileName);
    const auto overlay = Image::FromFile(overlayPath);
    const auto shrunk = ImageTools::ResizeImage(picture, picture->Width() * ImageTools::kOverlayPictureScale,
                                                picture->Height() * ImageTools::kOverlayPictureScale);
    if (!overlay) Logger::Log(std::string(ImageTools::kMissingOverlayMessage) + overlayPath.string());
    // The frame sets the canvas size when it is there. Without it the canvas reaches just to the
    // picture's far corner: a 1000 x 500 picture shrinks to 700 x 350 and gets a canvas of 920 x
    // 530.
    Canvas canvas = overlay ? Canvas(static_cast<float>(overlay->Width()), static_cast<float>(overlay->Height()))
                            : Canvas(ImageTools::kOverlayPictureX + (shrunk ? shrunk->Width() : 0),
                                     ImageTools::kOverlayPictureY + (shrunk ? shrunk->Height() : 0));
    if (shrunk) {
        canvas.DrawImage(*shrunk, ImageTools::kOverlayPictureX, ImageTools::kOverlayPictureY,
                          static_cast<float>(shrunk->Width()), static_cast<float>(shrunk->Height()));
    }
    // Drawn last so that the frame covers the picture's edges and the picture shows through its
    // window.
    if (overlay) {
        canvas.DrawImage(*overlay, 0, 0, static_cast<float>(overlay->Width()), static_cast<float>(overlay->Height()));
    }
    return canvas;
}

// The text's paragraph is justified, which leaves a single line as it is.
void DrawLine(Canvas& canvas, const std::string& text, std::int32_t fontSize, std::int32_t x, std::int32_t y) {
    canvas.DrawText(text, ImageTools::kFontName, fontSize, ImageTools::kTextColor, static_cast<float>(x),
                    static_cast<float>(y));
}

}  // namespace

ImageTools::Picture ImageTools::LoadImage(const std::string& path) { return Image::FromFile(path); }

ImageTools::Picture ImageTools::MaxResizeImage(const Picture& picture, float maxWidth, float maxHeight) {
    if (!picture) return nullptr;
    // The smaller ratio wins, so both sides fit: 400 x 200 into 100 x 100 gives 0.25 and 0.5,
    // hence 0.25 and a result of 100 x 50.
    const double factor = std::min(static_cast<double>(maxWidth) / picture->Width(),
                                   static_cast<double>(maxHeight) / picture->Height());
    // A factor above 1 would enlarge the picture, so the caller gets the same image back, shared
    // and not copied.
    if (factor > 1.0) return picture;
    const auto width = static_cast<float>(picture->Width() * factor);
    const auto height = static_cast<float>(picture->Height() * factor);
    Canvas canvas(width, height);
    canvas.DrawImage(*picture, 0, 0, width, height);
    return canvas.TakeImage();
}

ImageTools::Picture ImageTools::ResizeImage(const Picture& picture, float width, float height) {
    if (!picture) return nullptr;
    Canvas canvas(width, height);
    canvas.DrawImage(*picture, 0, 0, width, height);
    return canvas.TakeImage();
}

ImageTools::Picture ImageTools::CropImage(const Picture& picture, std::int32_t x, std::int32_t y, std::int32_t width,
                                          std::int32_t height) {
    if (!picture) return nullptr;
    Canvas canvas(static_cast<float>(width), static_cast<float>(height));
    // Shifts the whole picture so that its point (x, y) lands on the canvas origin: a crop at (30,
    // 20) draws it at (-30, -20), and the canvas bounds cut off the rest.
    canvas.DrawImage(*picture, -static_cast<float>(x), -static_cast<float>(y), static_cast<float>(picture->Width()),
                     static_cast<float>(picture->Height()));
    return canvas.TakeImage();
}

ImageTools::Picture ImageTools::ComposeWithOverlay(const Picture& picture) {
    // ComposeCanvas reads the picture's size straight away, so its callers must rule out a missing
    // picture first.
    if (!picture) return nullptr;
    return ComposeCanvas(picture).TakeImage();
}

ImageTools::Picture ImageTools::DrawText(const Picture& picture, const std::string& text, std::int32_t fontSize,
                                         std::int32_t x, std::int32_t y) {
    if (!picture) return nullptr;
    Canvas canvas(static_cast<float>(picture->Width()), static_cast<float>(picture->Height()));
    // The picture is copied at full size before the text goes on top, which leaves the input
    // untouched.
    canvas.DrawImage(*picture, 0, 0, static_cast<float>(picture->Width()), static_cast<float>(picture->Height()));
    DrawLine(canvas, text, fontSize, x, y);
    return canvas.TakeImage();
}

ImageTools::Picture ImageTools::ComposeWithOverlayAndText(const Picture& picture, const std::string& text,
                                                          std::int32_t fontSize, std::int32_t x, std::int32_t y) {
    if (!picture) return nullptr;
    auto canvas = ComposeCanvas(picture);
    // Text goes onto the same canvas after the frame, so it lies above both. Here x and y count
    // from the canvas corner, not from the picture's, which sits at (220, 180).
    DrawLine(canvas, text, fontSize, x, y);
    return canvas.TakeImage();
}

}  // namespace core
