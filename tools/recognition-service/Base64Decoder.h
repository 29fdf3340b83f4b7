#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace recognition_service {

// Reads standard Base64 as the app writes it: the RFC 4648 alphabet, padded
// with '=' to whole groups of four, no line breaks.
class Base64Decoder {
public:
    // The bytes, or none for text that is not such Base64.
    static std::optional<std::string> Decode(std::string_view text);
};

}  // namespace recognition_service
