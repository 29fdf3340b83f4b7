/*
 * Wraps GStreamer's C calls so that callers deal in strings and plain values. Error and URI texts
 * are copied into std::string and the GLib originals freed here. The property setters all go
 * through one helper that owns the temporary GValue. Initialize has to succeed before the other
 * calls are used.
 */
#include "platform/audio/GStreamer.h"

#include <mutex>
#include <string>

namespace platform::audio {

bool GStreamer::Initialize(std::string* error) {
    static std::once_flag once;
    static bool ok = false;
    static std::string failure;
    // Concurrent first callers wait here until the one attempt is over. The result and its reason
    // are kept in statics, so later calls report the same failure without trying again.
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
    // The popped message belongs to this method; its text has been copied by now.
    gst_message_unref(message);
    return text;
}

std::string GStreamer::ErrorText(GstMessage* errorMessage) {
    GError* gerror = nullptr;
    gchar* debug = nullptr;
    // Hands out newly allocated copies of the error and the debug text, and both must be freed.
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

// The caller owns the returned caps. Rate 16000, 1 channel and "S16LE" give "audio/x-raw,
// format=(string)S16LE, layout=(string)interleaved, rate=(int)16000, channels=(int)1".
GstCaps* GStreamer::AudioCaps(int rate, int channels, const char* sampleFormat) {
    std::string text = "audio/x-raw";
    if (sampleFormat) text += std::string(", format=(string)") + sampleFormat + ", layout=(string)interleaved";
    text += ", rate=(int)" + std::to_string(rate) + ", channels=(int)" + std::to_string(channels);
    return gst_caps_from_string(text.c_str());
}

namespace {

// Sets the property to a value of the given type, which `fill` gives its content.
template <class Fill>
void SetProperty(gpointer object, const char* name, GType type, Fill fill) {
    GValue value = G_VALUE_INIT;
    g_value_init(&value, type);
    fill(&value);
    g_object_set_property(static_cast<GObject*>(object), name, &value);
    // Releases the string copy or the reference that the value took in `fill`.
    g_value_unset(&value);
}

}  // namespace

void GStreamer::SetStringProperty(gpointer object, const char* name, const char* text) {
    SetProperty(object, name, G_TYPE_STRING, [text](GValue* value) { g_value_set_string(value, text); });
}

void GStreamer::SetIntProperty(gpointer object, const char* name, int number) {
    SetProperty(object, name, G_TYPE_INT, [number](GValue* value) { g_value_set_int(value, number); });
}

void GStreamer::SetBoolProperty(gpointer object, const char* name, bool truth) {
    SetProperty(object, name, G_TYPE_BOOLEAN,
                [truth](GValue* value) { g_value_set_boolean(value, truth ? TRUE : FALSE); });
}

void GStreamer::SetDoubleProperty(gpointer object, const char* name, double number) {
    SetProperty(object, name, G_TYPE_DOUBLE, [number](GValue* value) { g_value_set_double(value, number); });
}

void GStreamer::SetCapsProperty(gpointer object, const char* name, const GstCaps* caps) {
    // The value takes its own reference to the caps, so the caller still has to release the one it
    // holds.
    SetProperty(object, name, gst_caps_get_type(), [caps](GValue* value) { g_value_set_boxed(value, caps); });
}

void GStreamer::SetObjectProperty(gpointer object, const char* name, gpointer element) {
    // Typed as the property rather than as the element, which may be null.
    GParamSpec* declared = g_object_class_find_property(G_OBJECT_GET_CLASS(object), name);
    SetProperty(object, name, declared ? declared->value_type : G_TYPE_OBJECT,
                [element](GValue* value) { g_value_set_object(value, element); });
}

int GStreamer::IntProperty(gpointer object, const char* name) {
    GValue value = G_VALUE_INIT;
    // The value's type must be set before the call; GObject converts the property to int where
    // such a conversion exists.
    g_value_init(&value, G_TYPE_INT);
    g_object_get_property(static_cast<GObject*>(object), name, &value);
    const int number = g_value_get_int(&value);
    g_value_unset(&value);
    return number;
}

}  // namespace platform::audio
