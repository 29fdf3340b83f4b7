/*
 * Leaves the encoding itself to the platform layer; Encode is AppendEncoded into an empty text.
 */
#include "core/support/Base64.h"

#include "platform/Encoding.h"

namespace core {

std::string Base64::Encode(std::string_view bytes) {
    std::string text;
    AppendEncoded(bytes, text);
    return text;
}

void Base64::AppendEncoded(std::string_view bytes, std::string& text) { platform::Encoding::AppendBase64(bytes, text); }

}  // namespace core
