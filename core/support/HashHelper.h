#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// MD5 in hex and the 6-character request signature that every request to the
// recognition service carries.
class HashHelper {
public:
    // The signing key is shared with the service and comes from Info.json.
    static constexpr const char* kSigningKeySetting = "RequestSigningKey";
    static constexpr std::size_t kSignatureLength = 6;

    // MD5 of the text's UTF-8 bytes: 32 lower-case hex digits, two per byte.
    static std::string Md5Hex(std::string_view text);

    // The first 6 hex digits of Md5Hex(text + signing key).
    static std::string ShortHash(std::string_view text);
};

}  // namespace core
