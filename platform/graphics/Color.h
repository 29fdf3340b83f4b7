#pragma once

#include <cstdint>

namespace platform::graphics {

// A straight (not premultiplied) 8-bit RGBA colour.
struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 0;

    friend constexpr bool operator==(const Color&, const Color&) = default;
};

}  // namespace platform::graphics
