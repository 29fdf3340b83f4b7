#pragma once

namespace core {

// OpenSSL's libcrypto, loaded on the first call of one of its functions rather
// than with the program: the first screen neither signs nor encodes anything,
// and the library costs the launch about 1.4 MiB and its dynamic linking.
// CryptoLibrary.cpp defines each libcrypto function the app calls as a
// forwarder to the loaded library; a function used for the first time needs
// its forwarder there (the link says so).
class CryptoLibrary {
public:
    static constexpr const char* kFileName = "libcrypto.so.3";

    // The library's function of that name; null when the library or the
    // function is missing, and the forwarder then reports a failure.
    static void* Function(const char* name);
};

}  // namespace core
