#include "core/support/CryptoLibrary.h"

#include "platform/DynamicLibrary.h"

#include <openssl/evp.h>


namespace core {

void* CryptoLibrary::Function(const char* name) {
    static const platform::DynamicLibrary library(kFileName, "Crypto");
    return library.Function(name);
}

}  // namespace core

namespace {

template <class Signature>
Signature* Resolve(const char* name) {
    return reinterpret_cast<Signature*>(core::CryptoLibrary::Function(name));
}

}  // namespace

// Each forwarder looks its function up once; without it, it gives what
// libcrypto gives for a failure of that call.
#define SIVAROND_CRYPTO_FUNCTION(name) static auto* const real = Resolve<decltype(name)>(#name)

extern "C" {

const EVP_MD* EVP_md5(void) {
    SIVAROND_CRYPTO_FUNCTION(EVP_md5);
    return real ? real() : nullptr;
}

int EVP_Digest(const void* data, size_t count, unsigned char* md, unsigned int* size, const EVP_MD* type,
               ENGINE* impl) {
    SIVAROND_CRYPTO_FUNCTION(EVP_Digest);
    return real && type ? real(data, count, md, size, type, impl) : 0;
}

int EVP_EncodeBlock(unsigned char* t, const unsigned char* f, int n) {
    SIVAROND_CRYPTO_FUNCTION(EVP_EncodeBlock);
    return real ? real(t, f, n) : -1;
}

}  // extern "C"
