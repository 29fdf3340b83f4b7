#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

#include <cstdint>
#include <string>

namespace core {

// Picture operations. Each draws into a new transparent canvas of one pixel per
// point and gives a new picture; inputs are never changed. Given no picture,
// each gives none.
class ImageTools {
public:
    using Picture = platform::graphics::ImagePtr;

    // Among the resources: a frame with a transparent window for the picture.
    static constexpr const char* kOverlayFileName = "PictureFrame.png";
    static constexpr float kOverlayPictureScale = 0.7f;
    static constexpr float kOverlayPictureX = 220.0f;
    static constexpr float kOverlayPictureY = 180.0f;
    static constexpr const char* kFontName = "DejaVu Sans";
    static constexpr platform::graphics::Color kTextColor{255, 255, 255, 255};
    static constexpr const char* kMissingOverlayMessage = "Picture frame missing, composing without it: ";

    ImageTools() = default;

    static Picture LoadImage(const std::string& path);
    // Shrinks to fit, keeping the aspect ratio; a picture that fits is returned itself.
    static Picture MaxResizeImage(const Picture& picture, float maxWidth, float maxHeight);
    // Stretches the whole picture to exactly width x height.
    static Picture ResizeImage(const Picture& picture, float width, float height);
    // The unscaled part whose top-left corner is (x, y); what lies beyond the picture stays transparent.
    static Picture CropImage(const Picture& picture, std::int32_t x, std::int32_t y, std::int32_t width,
                             std::int32_t height);
    // The picture at 70 % behind the frame, on the frame's canvas.
    static Picture ComposeWithOverlay(const Picture& picture);
    // The text as one line with its baseline starting at (x, y).
    static Picture DrawText(const Picture& picture, const std::string& text, std::int32_t fontSize,
                            std::int32_t x, std::int32_t y);
    static Picture ComposeWithOverlayAndText(const Picture& picture, const std::string& text,
                                             std::int32_t fontSize, std::int32_t x, std::int32_t y);
};

}  // namespace core
