#include "core/support/HashHelper.h"

#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/Platform.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace core {

std::string HashHelper::Md5Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0f];
    }
    return hex;
}

std::string HashHelper::ShortHash(std::string_view text) {
    const auto key = platform::Platform::Instance().Get<platform::Bundle>()->Text(kSigningKeySetting);
    // The key itself is never written anywhere; only its absence is reported.
    if (!key || key->empty())
        platform::LogLine(std::string("HashHelper: Info.json has no ") + kSigningKeySetting +
                          "; the service will refuse the signature");
    std::string signedText(text);
    if (key) signedText += *key;
    return Md5Hex(signedText).substr(0, kSignatureLength);
}

}  // namespace core
