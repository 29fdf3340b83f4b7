/*
 * Makes in-memory pictures for tests from a list of pixels stored row by row.
 */
#include "support/TestPictures.h"

#include <cstdint>
#include <vector>

namespace support {

platform::graphics::ImagePtr PatternPicture(int width, int height) {
    std::vector<platform::graphics::Color> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height);
    // Rows form the outer loop, so pixel (x, y) sits at index y * width + x: at width 300, pixel
    // (260, 1) is entry 560, coloured (4, 1, 0).
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back({static_cast<std::uint8_t>(x % 256), static_cast<std::uint8_t>(y % 256), 0, 255});
    return platform::graphics::Image::FromPixels(width, height, pixels);
}

platform::graphics::ImagePtr SolidPicture(int width, int height, platform::graphics::Color color) {
    return platform::graphics::Image::FromPixels(
        width, height, std::vector<platform::graphics::Color>(static_cast<std::size_t>(width) * height, color));
}

}  // namespace support
