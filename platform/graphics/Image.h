#pragma once

#include "platform/graphics/Color.h"

#include <filesystem>
#include <memory>
#include <vector>

class QImage;

namespace platform::graphics {

class Image;
// Pictures are immutable and shared; an empty pointer is "no picture".
using ImagePtr = std::shared_ptr<const Image>;

// A bitmap picture, one pixel per point.
class Image {
public:
    // None when the file is missing or is not a picture we can decode.
    static ImagePtr FromFile(const std::filesystem::path& path);
    // Row-major pixels; none when the count does not match the size or the size is empty.
    static ImagePtr FromPixels(int width, int height, const std::vector<Color>& pixels);

    explicit Image(const QImage& image);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int Width() const;
    int Height() const;
    // Transparent outside the picture.
    Color PixelAt(int x, int y) const;
    bool SavePng(const std::filesystem::path& path) const;

    // For the views that show the picture.
    const QImage& Native() const;

private:
    std::unique_ptr<QImage> image_;
};

}  // namespace platform::graphics
