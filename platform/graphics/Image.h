#pragma once

#include "platform/graphics/Color.h"

#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <functional>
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
    // The same picture, decoded when it is first drawn or read, for pictures a
    // screen holds but may never show (animation frames). None when the file
    // is missing or is not a kind of picture we decode; a file that fails to
    // decode later gives an empty picture (0 × 0) that draws nothing.
    static ImagePtr FromFileWhenUsed(const std::filesystem::path& path);
    // Row-major pixels; none when the count does not match the size or the size is empty.
    static ImagePtr FromPixels(int width, int height, const std::vector<Color>& pixels);

    // The pixels as the picture holds them in memory, to be kept as they are
    // and shown again without decoding.
    struct Pixels {
        int width = 0;
        int height = 0;
        int bytesPerLine = 0;
        std::uint32_t layout = 0;  // the platform's code for how a pixel is laid out
        const std::uint8_t* bytes = nullptr;  // height × bytesPerLine
    };
    Pixels RawPixels() const;
    // A picture of pixels kept elsewhere (a file), laid out as `pixels` says
    // (its `bytes` unused), fetched when it is first drawn or read: `fetch`
    // fills height × bytesPerLine bytes, and the picture is empty (0 × 0) when
    // it cannot. None when the description is not one of a picture this
    // platform draws.
    using Fetch = std::function<bool(std::uint8_t* bytes, std::size_t length)>;
    static ImagePtr FromRawPixelsWhenUsed(const Pixels& pixels, Fetch fetch);

    explicit Image(const QImage& image);
    // A picture still to decode or fetch; made by the ...WhenUsed factories only.
    struct Deferred;
    explicit Image(std::unique_ptr<Deferred> deferred);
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
    std::unique_ptr<Deferred> deferred_;  // for a picture decoded on first use
};

}  // namespace platform::graphics
