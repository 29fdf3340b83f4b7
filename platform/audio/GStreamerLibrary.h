#pragma once

namespace platform::audio {

// GStreamer and GObject, loaded on the first call of one of their functions
// rather than with the program: nothing before the first screen plays or
// records sound, and the libraries (with libdw, libunwind, libffi...) cost the
// launch over a megabyte and their dynamic linking. GStreamerLibrary.cpp
// defines each function the audio classes call as a forwarder to the loaded
// library; a function used for the first time needs its forwarder there (the
// link says so). Variadic functions cannot be forwarded: call their
// fixed-argument kin (GStreamer::SetProperty..., gst_caps_from_string).
class GStreamerLibrary {
public:
    enum class Part { Core, App, GObject };

    static constexpr const char* kCoreFileName = "libgstreamer-1.0.so.0";
    static constexpr const char* kAppFileName = "libgstapp-1.0.so.0";
    static constexpr const char* kGObjectFileName = "libgobject-2.0.so.0";

    // The function of that name in that library; null when the library or the
    // function is missing, and the forwarder then reports a failure.
    static void* Function(Part part, const char* name);
};

}  // namespace platform::audio
