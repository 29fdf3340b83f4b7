/*
 * Signs a request text with a key read from the bundle at each call, leaving the MD5 itself to the
 * platform.
 */
#include "core/support/HashHelper.h"

#include "platform/Bundle.h"
#include "platform/Encoding.h"
#include "platform/Log.h"
#include "platform/Platform.h"

namespace core {

std::string HashHelper::Md5Hex(std::string_view text) { return platform::Encoding::Md5Hex(text); }

std::string HashHelper::ShortHash(std::string_view text) {
    const auto key = platform::Platform::Instance().Get<platform::Bundle>()->Text(kSigningKeySetting);
    // The key itself is never written anywhere; only its absence is reported.
    if (!key || key->empty())
        platform::LogLine(std::string("HashHelper: Info.json has no ") + kSigningKeySetting +
                          "; the service will refuse the signature");
    // Without a key the text alone is hashed, so the caller still gets 6 characters and only the
    // log tells of it.
    std::string signedText(text);
    if (key) signedText += *key;
    return Md5Hex(signedText).substr(0, kSignatureLength);
}

}  // namespace core
