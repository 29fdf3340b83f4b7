/*
 * Starts GStreamer and wraps its C calls so that callers get plain strings, with the GError,
 * message and character buffers released here. AudioCaps differs: the caps it returns are the
 * caller's to unref.
 */
#include "platform/audio/gstreamer/GStreamer.h"

#include <mutex>
#include <string>

namespace platform::audio {

// The first attempt decides for the whole process: later calls do not retry but repeat its result
// and reason. On success the error string is left untouched.
bool GStreamer::Initialize(std::string* error) {
    static std::once_flag once;
    static bool ok = false;
    static std::string failure;
    std::call_once(once, [] {
        GError* gerror = nullptr;
        ok = gst_init_check(nullptr, nullptr, &gerror);
        if (!ok) failure = gerror ? gerror->message : "GStreamer could not be initialised";
        if (gerror) g_error_free(gerror);
    });
    if (!ok && error) *error = failure;
    return ok;
}

std::optional<std::string> GStreamer::PopError(GstBus* bus) {
    GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    if (!message) return std::nullopt;
    std::string text = ErrorText(message);
    gst_message_unref(message);
    return text;
}

// Only reads the message; the caller still has to unref it.
std::string GStreamer::ErrorText(GstMessage* errorMessage) {
    GError* gerror = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(errorMessage, &gerror, &debug);
    std::string text = gerror ? gerror->message : "unknown GStreamer error";
    if (gerror) g_error_free(gerror);
    g_free(debug);
    return text;
}

std::string GStreamer::FileUri(const std::string& path) {
    gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
    if (!uri) return {};
    std::string text = uri;
    g_free(uri);
    return text;
}

// For 16000, 1 and "S16LE" the text is "audio/x-raw, format=(string)S16LE,
// layout=(string)interleaved, rate=(int)16000, channels=(int)1".
GstCaps* GStreamer::AudioCaps(int rate, int channels, const char* sampleFormat) {
    std::string text = "audio/x-raw";
    if (sampleFormat) text += std::string(", format=(string)") + sampleFormat + ", layout=(string)interleaved";
    text += ", rate=(int)" + std::to_string(rate) + ", channels=(int)" + std::to_string(channels);
    return gst_caps_from_string(text.c_str());
}

}  // namespace platform::audio
