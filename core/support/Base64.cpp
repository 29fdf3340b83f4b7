#include "core/support/Base64.h"

#include <openssl/evp.h>

#include <climits>
#include <stdexcept>

namespace core {

std::string Base64::Encode(std::string_view bytes) {
    std::string text;
    AppendEncoded(bytes, text);
    return text;
}

void Base64::AppendEncoded(std::string_view bytes, std::string& text) {
    // EVP_EncodeBlock takes an int length; larger inputs go in whole groups.
    constexpr std::size_t kMaxPiece = (INT_MAX / 4) / 3 * 3;
    while (!bytes.empty()) {
        const std::size_t piece = bytes.size() < kMaxPiece ? bytes.size() : kMaxPiece;
        const std::size_t start = text.size();
        text.resize(start + 4 * ((piece + 2) / 3));
        const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data() + start),
                                           reinterpret_cast<const unsigned char*>(bytes.data()),
                                           static_cast<int>(piece));
        if (length < 0) throw std::runtime_error("Base64 encoding is not available");
        text.resize(start + static_cast<std::size_t>(length));
        bytes.remove_prefix(piece);
    }
}

}  // namespace core
