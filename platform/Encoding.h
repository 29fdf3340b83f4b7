#pragma once

#include <string>
#include <string_view>

namespace platform {

// MD5 and Base64 as Qt computes them, so that no crypto library is needed.
class Encoding {
public:
    // MD5 of the bytes: 32 lower-case hex digits, two per byte.
    static std::string Md5Hex(std::string_view bytes);
    // Appends standard Base64 of the bytes, with padding and no line breaks.
    static void AppendBase64(std::string_view bytes, std::string& text);
};

}  // namespace platform
