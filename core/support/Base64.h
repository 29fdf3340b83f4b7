#pragma once

#include <string>
#include <string_view>

namespace core {

// Standard Base64 with padding and no line breaks.
class Base64 {
public:
    static std::string Encode(std::string_view bytes);
    // Appends the encoding of `bytes` to `text`. Pieces join up into one valid
    // text as long as every piece but the last is a whole number of 3-byte groups.
    static void AppendEncoded(std::string_view bytes, std::string& text);
};

}  // namespace core
