#pragma once

#include <gst/gst.h>

#include <optional>
#include <string>

namespace platform::audio {

// Process-wide GStreamer start-up and the small bus chores the audio classes share.
// No GLib main loop runs: each owner reads its own pipeline's bus.
class GStreamer {
public:
    // Initialises GStreamer once; false (with the reason) when it cannot start.
    static bool Initialize(std::string* error = nullptr);

    // The first error message waiting on the bus, as text; older messages of
    // other kinds are discarded on the way.
    static std::optional<std::string> PopError(GstBus* bus);
    static std::string ErrorText(GstMessage* errorMessage);

    // A file path as a file:// URI (percent-encoded).
    static std::string FileUri(const std::string& path);

    // Raw audio of that rate and channel count; with a sample format, also
    // interleaved samples of that format (such as "S16LE").
    static GstCaps* AudioCaps(int rate, int channels, const char* sampleFormat = nullptr);

    // An object's property, the value converted to the property's type as
    // GObject converts it: g_object_set/get are variadic and cannot be forwarded.
    static void SetStringProperty(gpointer object, const char* name, const char* value);
    static void SetIntProperty(gpointer object, const char* name, int value);
    static void SetBoolProperty(gpointer object, const char* name, bool value);
    static void SetDoubleProperty(gpointer object, const char* name, double value);
    static void SetCapsProperty(gpointer object, const char* name, const GstCaps* caps);
    static void SetObjectProperty(gpointer object, const char* name, gpointer value);
    static int IntProperty(gpointer object, const char* name);
};

}  // namespace platform::audio
