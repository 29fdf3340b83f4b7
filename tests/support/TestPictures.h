#pragma once

#include "platform/graphics/Image.h"

namespace support {

// A picture whose pixel (x, y) is opaque (x mod 256, y mod 256, 0): every pixel
// tells where it came from.
platform::graphics::ImagePtr PatternPicture(int width, int height);

platform::graphics::ImagePtr SolidPicture(int width, int height, platform::graphics::Color color);

}  // namespace support
