#pragma once

namespace platform::net {

// libcurl, loaded on the first call of one of its functions rather than with the
// program: it pulls in some thirty libraries (TLS, Kerberos, LDAP, SSH...) that
// the first screen does not need. CurlLibrary.cpp defines each curl function
// the HTTP client calls as a forwarder to the loaded library; a curl function
// used for the first time needs its forwarder there (the link says so).
class CurlLibrary {
public:
    static constexpr const char* kFileName = "libcurl.so.4";

    // The library's function of that name; null when the library or the
    // function is missing, and the forwarder then reports a failure.
    static void* Function(const char* name);
};

}  // namespace platform::net
