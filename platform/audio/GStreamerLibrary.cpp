/*
 * Defines GStreamer and GObject functions under their own names, so code that calls them links
 * here and the real libraries open at the first call. A forwarder resolves its target through the
 * macros, Resolve and Function, keeps the pointer in a static, and passes its arguments on
 * unchanged. The three libraries load independently, so one can be present while another is
 * missing. A lookup that fails is remembered too, and that forwarder then gives its fallback for
 * the rest of the run.
 */
#include "platform/audio/GStreamerLibrary.h"

#include "platform/DynamicLibrary.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

namespace platform::audio {

// Each case has its own static, so asking for one part opens that library alone. C++ runs the
// initialiser of a local static once even when several threads arrive together, so no lock is
// needed here.
void* GStreamerLibrary::Function(Part part, const char* name) {
    switch (part) {
        case Part::Core: {
            static const DynamicLibrary library(kCoreFileName, "Audio");
            return library.Function(name);
        }
        case Part::App: {
            static const DynamicLibrary library(kAppFileName, "Audio");
            return library.Function(name);
        }
        case Part::GObject: {
            static const DynamicLibrary library(kGObjectFileName, "Audio");
            return library.Function(name);
        }
    }
    // Reached only by a Part value outside the three listed; the forwarders treat null as a
    // missing function.
    return nullptr;
}

}  // namespace platform::audio

namespace {

using platform::audio::GStreamerLibrary;

// Turns the untyped address into a pointer of the given function type. Nothing checks the type
// against the library, so Signature has to come from the GStreamer or GObject header, as decltype
// in the macros ensures.
template <class Signature>
Signature* Resolve(GStreamerLibrary::Part part, const char* name) {
    return reinterpret_cast<Signature*>(GStreamerLibrary::Function(part, name));
}

}  // namespace

// Each forwarder looks its function up once; without it, it gives what the
// library gives for a failure of that call (null, FALSE, a failed state change).
#define SIVAROND_GST_FUNCTION(name) static auto* const real = Resolve<decltype(name)>(GStreamerLibrary::Part::Core, #name)
// Inside a forwarder, name is the forwarder itself, but decltype only reads its type and #name
// only its spelling, so it does not call itself. A function placed under the wrong part is looked
// up in the wrong library.
#define SIVAROND_GST_APP_FUNCTION(name) \
    static auto* const real = Resolve<decltype(name)>(GStreamerLibrary::Part::App, #name)
#define SIVAROND_GOBJECT_FUNCTION(name) \
    static auto* const real = Resolve<decltype(name)>(GStreamerLibrary::Part::GObject, #name)

extern "C" {

// GStreamer itself

gboolean gst_init_check(int* argc, char** argv[], GError** error) {
    // Without the library, error stays as the caller left it, so the caller has to go by the
    // result and not by error alone.
    SIVAROND_GST_FUNCTION(gst_init_check);
    return real ? real(argc, argv, error) : FALSE;
}

GstElement* gst_parse_launch(const gchar* pipelineDescription, GError** error) {
    SIVAROND_GST_FUNCTION(gst_parse_launch);
    if (real) return real(pipelineDescription, error);
    // Launch in GstAudioRecorder.cpp takes its message from this error; with only a null result it
    // would have no text to show. GLib ignores the call when error is null.
    g_set_error_literal(error, g_quark_from_static_string("gst_parse_error"), 0, "GStreamer is not available");
    return nullptr;
}

gchar* gst_filename_to_uri(const gchar* filename, GError** error) {
    SIVAROND_GST_FUNCTION(gst_filename_to_uri);
    return real ? real(filename, error) : nullptr;
}

// The new element has a floating reference, which the first bin or gst_object_ref_sink takes over.
GstElement* gst_element_factory_make(const gchar* factoryName, const gchar* name) {
    SIVAROND_GST_FUNCTION(gst_element_factory_make);
    return real ? real(factoryName, name) : nullptr;
}

// Null is also the normal answer for an element that is not installed, so callers can probe for
// encoders with it. A factory that is found has to be unreferenced.
GstElementFactory* gst_element_factory_find(const gchar* name) {
    SIVAROND_GST_FUNCTION(gst_element_factory_find);
    return real ? real(name) : nullptr;
}

GstStateChangeReturn gst_element_set_state(GstElement* element, GstState state) {
    SIVAROND_GST_FUNCTION(gst_element_set_state);
    return real ? real(element, state) : GST_STATE_CHANGE_FAILURE;
}

GstStateChangeReturn gst_element_get_state(GstElement* element, GstState* state, GstState* pending,
                                           GstClockTime timeout) {
    // In the failure case state and pending are not written.
    SIVAROND_GST_FUNCTION(gst_element_get_state);
    return real ? real(element, state, pending, timeout) : GST_STATE_CHANGE_FAILURE;
}

GstBus* gst_element_get_bus(GstElement* element) {
    SIVAROND_GST_FUNCTION(gst_element_get_bus);
    return real ? real(element) : nullptr;
}

gboolean gst_element_send_event(GstElement* element, GstEvent* event) {
    SIVAROND_GST_FUNCTION(gst_element_send_event);
    return real ? real(element, event) : FALSE;
}

GstEvent* gst_event_new_eos(void) {
    SIVAROND_GST_FUNCTION(gst_event_new_eos);
    return real ? real() : nullptr;
}

GType gst_bin_get_type(void) {
    // The GST_BIN cast macro calls this for its type and then goes through
    // g_type_check_instance_cast below, so a plain cast needs both forwarders.
    SIVAROND_GST_FUNCTION(gst_bin_get_type);
    return real ? real() : G_TYPE_INVALID;
}

GstElement* gst_bin_get_by_name(GstBin* bin, const gchar* name) {
    SIVAROND_GST_FUNCTION(gst_bin_get_by_name);
    return real ? real(bin, name) : nullptr;
}

GstMessage* gst_bus_pop(GstBus* bus) {
    // Null also means that no message is waiting, so without the library a polling caller sees a
    // quiet bus.
    SIVAROND_GST_FUNCTION(gst_bus_pop);
    return real ? real(bus) : nullptr;
}

GstMessage* gst_bus_pop_filtered(GstBus* bus, GstMessageType types) {
    SIVAROND_GST_FUNCTION(gst_bus_pop_filtered);
    return real ? real(bus, types) : nullptr;
}

GstMessage* gst_bus_timed_pop_filtered(GstBus* bus, GstClockTime timeout, GstMessageType types) {
    // Null also stands for a timeout, but the fallback returns at once without waiting.
    SIVAROND_GST_FUNCTION(gst_bus_timed_pop_filtered);
    return real ? real(bus, timeout, types) : nullptr;
}

void gst_bus_set_sync_handler(GstBus* bus, GstBusSyncHandler func, gpointer userData, GDestroyNotify notify) {
    SIVAROND_GST_FUNCTION(gst_bus_set_sync_handler);
    if (real) real(bus, func, userData, notify);
}

void gst_message_parse_error(GstMessage* message, GError** gerror, gchar** debug) {
    // Without the library neither output is written, so callers should set both pointers to null
    // beforehand.
    SIVAROND_GST_FUNCTION(gst_message_parse_error);
    if (real) real(message, gerror, debug);
}

gpointer gst_object_ref_sink(gpointer object) {
    SIVAROND_GST_FUNCTION(gst_object_ref_sink);
    // Returns its argument as the real function does, so the result can be assigned directly in
    // either case.
    return real ? real(object) : object;
}

void gst_object_unref(gpointer object) {
    SIVAROND_GST_FUNCTION(gst_object_unref);
    if (real) real(object);
}

// Messages, caps, samples and buffers are let go through this one.
void gst_mini_object_unref(GstMiniObject* object) {
    SIVAROND_GST_FUNCTION(gst_mini_object_unref);
    if (real) real(object);
}

GType gst_caps_get_type(void) {
    SIVAROND_GST_FUNCTION(gst_caps_get_type);
    return real ? real() : G_TYPE_INVALID;
}

GstCaps* gst_caps_from_string(const gchar* text) {
    SIVAROND_GST_FUNCTION(gst_caps_from_string);
    return real ? real(text) : nullptr;
}

GstBuffer* gst_sample_get_buffer(GstSample* sample) {
    // The buffer still belongs to the sample: do not unreference it, and do not use it after the
    // sample is released.
    SIVAROND_GST_FUNCTION(gst_sample_get_buffer);
    return real ? real(sample) : nullptr;
}

GstBuffer* gst_buffer_new_allocate(GstAllocator* allocator, gsize size, GstAllocationParams* params) {
    SIVAROND_GST_FUNCTION(gst_buffer_new_allocate);
    return real ? real(allocator, size, params) : nullptr;
}

gboolean gst_buffer_map(GstBuffer* buffer, GstMapInfo* info, GstMapFlags flags) {
    // info is filled in only on TRUE, and only then does gst_buffer_unmap belong to it.
    SIVAROND_GST_FUNCTION(gst_buffer_map);
    return real ? real(buffer, info, flags) : FALSE;
}

void gst_buffer_unmap(GstBuffer* buffer, GstMapInfo* info) {
    SIVAROND_GST_FUNCTION(gst_buffer_unmap);
    if (real) real(buffer, info);
}

void gst_util_set_object_arg(GObject* object, const gchar* name, const gchar* value) {
    // Converts the text to the property's own type, so an enum can be set by its short name.
    SIVAROND_GST_FUNCTION(gst_util_set_object_arg);
    if (real) real(object, name, value);
}

guint64 gst_util_uint64_scale_int(guint64 value, gint num, gint denom) {
    // Computes value * num / denom, rounded down, with a wider intermediate product. 4410 frames
    // at 44100 Hz give 4410 * 1000000000 / 44100 = 100000000 ns; plain 64-bit arithmetic would
    // overflow after about 18.4 billion frames.
    SIVAROND_GST_FUNCTION(gst_util_uint64_scale_int);
    return real ? real(value, num, denom) : 0;
}

// The app elements' library

GType gst_app_sink_get_type(void) {
    SIVAROND_GST_APP_FUNCTION(gst_app_sink_get_type);
    return real ? real() : G_TYPE_INVALID;
}

void gst_app_sink_set_callbacks(GstAppSink* sink, GstAppSinkCallbacks* callbacks, gpointer userData,
                                GDestroyNotify notify) {
    SIVAROND_GST_APP_FUNCTION(gst_app_sink_set_callbacks);
    if (real) real(sink, callbacks, userData, notify);
}

GstSample* gst_app_sink_pull_sample(GstAppSink* sink) {
    SIVAROND_GST_APP_FUNCTION(gst_app_sink_pull_sample);
    return real ? real(sink) : nullptr;
}

GstSample* gst_app_sink_try_pull_sample(GstAppSink* sink, GstClockTime timeout) {
    // Null means either a timeout or the end of the stream; gst_app_sink_is_eos tells them apart.
    SIVAROND_GST_APP_FUNCTION(gst_app_sink_try_pull_sample);
    return real ? real(sink, timeout) : nullptr;
}

gboolean gst_app_sink_is_eos(GstAppSink* sink) {
    // FALSE keeps a pull loop going, so such a loop needs another way out, as the deadline in
    // DecodeFile.
    SIVAROND_GST_APP_FUNCTION(gst_app_sink_is_eos);
    return real ? real(sink) : FALSE;
}

GType gst_app_src_get_type(void) {
    SIVAROND_GST_APP_FUNCTION(gst_app_src_get_type);
    return real ? real() : G_TYPE_INVALID;
}

void gst_app_src_set_caps(GstAppSrc* source, const GstCaps* caps) {
    // The source takes its own hold on the caps; the caller still releases its reference.
    SIVAROND_GST_APP_FUNCTION(gst_app_src_set_caps);
    if (real) real(source, caps);
}

void gst_app_src_set_callbacks(GstAppSrc* source, GstAppSrcCallbacks* callbacks, gpointer userData,
                               GDestroyNotify notify) {
    SIVAROND_GST_APP_FUNCTION(gst_app_src_set_callbacks);
    if (real) real(source, callbacks, userData, notify);
}

// The buffer is the source's from here on, pushed or not.
GstFlowReturn gst_app_src_push_buffer(GstAppSrc* source, GstBuffer* buffer) {
    SIVAROND_GST_APP_FUNCTION(gst_app_src_push_buffer);
    if (real) return real(source, buffer);
    // The buffer can be real here, since it comes from the core library and only the app library
    // may be missing. Callers do not release it after a push, so it would leak without this.
    if (buffer) gst_mini_object_unref(GST_MINI_OBJECT_CAST(buffer));
    return GST_FLOW_ERROR;
}

// GObject: type checks and properties

GTypeInstance* g_type_check_instance_cast(GTypeInstance* instance, GType type) {
    SIVAROND_GOBJECT_FUNCTION(g_type_check_instance_cast);
    // Without GObject the cast is unchecked and the pointer comes back as it was.
    return real ? real(instance, type) : instance;
}

GValue* g_value_init(GValue* value, GType type) {
    // The value must be zero-filled before this call; the fallback leaves it that way.
    SIVAROND_GOBJECT_FUNCTION(g_value_init);
    return real ? real(value, type) : value;
}

void g_value_unset(GValue* value) {
    SIVAROND_GOBJECT_FUNCTION(g_value_unset);
    if (real) real(value);
}

void g_value_set_string(GValue* value, const gchar* text) {
    SIVAROND_GOBJECT_FUNCTION(g_value_set_string);
    if (real) real(value, text);
}

void g_value_set_int(GValue* value, gint number) {
    SIVAROND_GOBJECT_FUNCTION(g_value_set_int);
    if (real) real(value, number);
}

void g_value_set_double(GValue* value, gdouble number) {
    SIVAROND_GOBJECT_FUNCTION(g_value_set_double);
    if (real) real(value, number);
}

void g_value_set_boolean(GValue* value, gboolean truth) {
    SIVAROND_GOBJECT_FUNCTION(g_value_set_boolean);
    if (real) real(value, truth);
}

void g_value_set_boxed(GValue* value, gconstpointer boxed) {
    SIVAROND_GOBJECT_FUNCTION(g_value_set_boxed);
    if (real) real(value, boxed);
}

void g_value_set_object(GValue* value, gpointer object) {
    SIVAROND_GOBJECT_FUNCTION(g_value_set_object);
    if (real) real(value, object);
}

gint g_value_get_int(const GValue* value) {
    // A fallback of 0 looks the same as a stored 0.
    SIVAROND_GOBJECT_FUNCTION(g_value_get_int);
    return real ? real(value) : 0;
}

GParamSpec* g_object_class_find_property(GObjectClass* objectClass, const gchar* name) {
    // Null also means that the class has no such property, which lets callers test before setting
    // one.
    SIVAROND_GOBJECT_FUNCTION(g_object_class_find_property);
    return real ? real(objectClass, name) : nullptr;
}

void g_object_set_property(GObject* object, const gchar* name, const GValue* value) {
    SIVAROND_GOBJECT_FUNCTION(g_object_set_property);
    if (real) real(object, name, value);
}

void g_object_get_property(GObject* object, const gchar* name, GValue* value) {
    SIVAROND_GOBJECT_FUNCTION(g_object_get_property);
    if (real) real(object, name, value);
}

}  // extern "C"
