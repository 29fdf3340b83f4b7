#pragma once

namespace core {

// SQLite, loaded on the first call of one of its functions rather than with the
// program: the spotting database opens only when the spotting list is first
// needed, and the library costs the launch about 1,600 symbol look-ups and
// 0.3 MiB. SQLiteLibrary.cpp defines each SQLite function the app calls as a
// forwarder to the loaded library; a function used for the first time needs
// its forwarder there (the link says so).
class SQLiteLibrary {
public:
    static constexpr const char* kFileName = "libsqlite3.so.0";

    // The library's function of that name; null when the library or the
    // function is missing, and the forwarder then reports a failure.
    static void* Function(const char* name);
};

}  // namespace core
