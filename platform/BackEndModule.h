#pragma once

#include <string>

namespace platform {

// A back end built as a module of its own: a system library that the first
// screen does not need (GStreamer, libcurl) is linked by its module alone, and
// the module, with the library, is loaded when the back end is first made.
// Modules sit beside the program (or in the --modules folder); each exports
// one maker function, which its service's CreateDefault calls.
class BackEndModule {
public:
    struct Description {
        const char* fileName;
        const char* makerName;
        const char* what;  // what the user goes without, in the missing message
    };
    static constexpr Description kSound{"libsivarond-sound.so", "SivarondMakeAudioDevices", "Sound"};
    static constexpr Description kNetwork{"libsivarond-network.so", "SivarondMakeHttpClient", "The network"};

    static constexpr const char* kMissingTitle = "Missing part";
    static constexpr const char* kMissingText = " is not available: a part of Sivarond could not be loaded (";

    // The module's maker. Null when the module, or a library it needs, cannot be
    // loaded: then `error` says so in words for the user, the console has it,
    // and the user is told once (UserNotices).
    template <class Maker>
    static Maker* Load(const Description& module, std::string& error) {
        return reinterpret_cast<Maker*>(Symbol(module, error));
    }

private:
    static void* Symbol(const Description& module, std::string& error);
};

}  // namespace platform
