#include "platform/audio/GStreamer.h"

#include <mutex>
#include <string>

namespace platform::audio {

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

GstCaps* GStreamer::AudioCaps(int rate, int channels, const char* sampleFormat) {
    std::string text = "audio/x-raw";
    if (sampleFormat) text += std::string(", format=(string)") + sampleFormat + ", layout=(string)interleaved";
    text += ", rate=(int)" + std::to_string(rate) + ", channels=(int)" + std::to_string(channels);
    return gst_caps_from_string(text.c_str());
}

namespace {

// Sets the property from the value and lets the value go.
void SetProperty(gpointer object, const char* name, GValue& value) {
    g_object_set_property(static_cast<GObject*>(object), name, &value);
    g_value_unset(&value);
}

}  // namespace

void GStreamer::SetStringProperty(gpointer object, const char* name, const char* text) {
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_STRING);
    g_value_set_string(&value, text);
    SetProperty(object, name, value);
}

void GStreamer::SetIntProperty(gpointer object, const char* name, int number) {
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_INT);
    g_value_set_int(&value, number);
    SetProperty(object, name, value);
}

void GStreamer::SetBoolProperty(gpointer object, const char* name, bool truth) {
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_BOOLEAN);
    g_value_set_boolean(&value, truth ? TRUE : FALSE);
    SetProperty(object, name, value);
}

void GStreamer::SetDoubleProperty(gpointer object, const char* name, double number) {
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_DOUBLE);
    g_value_set_double(&value, number);
    SetProperty(object, name, value);
}

void GStreamer::SetCapsProperty(gpointer object, const char* name, const GstCaps* caps) {
    GValue value = G_VALUE_INIT;
    g_value_init(&value, gst_caps_get_type());
    g_value_set_boxed(&value, caps);
    SetProperty(object, name, value);
}

void GStreamer::SetObjectProperty(gpointer object, const char* name, gpointer element) {
    // Typed as the property rather than as the element, which may be null.
    GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(object), name);
    GValue value = G_VALUE_INIT;
    g_value_init(&value, spec ? spec->value_type : G_TYPE_OBJECT);
    g_value_set_object(&value, element);
    SetProperty(object, name, value);
}

int GStreamer::IntProperty(gpointer object, const char* name) {
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_INT);
    g_object_get_property(static_cast<GObject*>(object), name, &value);
    const int number = g_value_get_int(&value);
    g_value_unset(&value);
    return number;
}

}  // namespace platform::audio
