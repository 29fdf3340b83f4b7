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
};

}  // namespace platform::audio
