/*
 * Turns encoded sound into float samples by running a GStreamer pipeline to its end on the calling
 * thread. Decode and DecodeFile differ only in the source element: each has Launch build the
 * pipeline, points the source at its data, and leaves Run to start it and collect the output. The
 * element names in the pipeline text are how the code finds the elements again, so the two must
 * change together. Preload works on GStreamer's process-wide registry instead, so it affects which
 * decoders later pipelines pick.
 */
#include "AudioDecoder.h"

#include "platform/audio/GStreamer.h"

#include <gio/gio.h>
#include <gst/app/gstappsink.h>

#include <memory>
#include <optional>
#include <string_view>

namespace recognition_service {

namespace {

using platform::audio::GStreamer;

// decodebin finds the container and codec; the rest brings any sound to the one shape.
constexpr const char* kTail =
    " ! decodebin ! audioconvert ! audioresample ! capsfilter name=shape ! appsink name=sink sync=false";

// An element must be in the NULL state before its last reference goes. The state change also stops
// the streaming threads, so nothing reads the source once the pipeline is gone.
struct PipelineDeleter {
    void operator()(GstElement* pipeline) const {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
};
using Pipeline = std::unique_ptr<GstElement, PipelineDeleter>;

// Drops one reference without touching the element's state: for the extra references that the
// lookups by name and the bus getter hand out.
struct ObjectUnref {
    void operator()(gpointer object) const { gst_object_unref(object); }
};

Pipeline Launch(const std::string& source) {
    std::string error;
    if (!GStreamer::Initialize(&error)) throw AudioDecoder::Error("GStreamer cannot start: " + error);
    GError* gerror = nullptr;
    GstElement* pipeline = gst_parse_launch((source + kTail).c_str(), &gerror);
    // The parser can report an error and still return a partly built pipeline, so both are
    // released here. The message is copied first because it is freed with the error.
    if (gerror) {
        const std::string text = gerror->message;
        g_error_free(gerror);
        if (pipeline) gst_object_unref(pipeline);
        throw AudioDecoder::Error("decoding pipeline: " + text);
    }
    Pipeline owned(pipeline);
    std::unique_ptr<GstElement, ObjectUnref> shape(gst_bin_get_by_name(GST_BIN(pipeline), "shape"));
    GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "F32LE", "layout", G_TYPE_STRING,
                                        "interleaved", "rate", G_TYPE_INT, AudioDecoder::kSampleRate, "channels",
                                        G_TYPE_INT, 1, nullptr);
    g_object_set(shape.get(), "caps", caps, nullptr);
    // The filter holds its own reference to the caps by now; this one gives up the creator's.
    gst_caps_unref(caps);
    return owned;
}

// Expects a pipeline whose source is already set. Throws on failure, timeout, too much sound or
// none, and leaves stopping the pipeline to the caller's Pipeline.
std::vector<float> Run(GstElement* pipeline, double maxSeconds) {
    std::unique_ptr<GstElement, ObjectUnref> sink(gst_bin_get_by_name(GST_BIN(pipeline), "sink"));
    std::unique_ptr<GstBus, ObjectUnref> bus(gst_element_get_bus(pipeline));
    // The limit in samples: 60 s gives 60 * 16000 = 960000. Exactly that many still pass.
    const auto limit = static_cast<std::size_t>(maxSeconds * AudioDecoder::kSampleRate);
    std::vector<float> samples;

    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        throw AudioDecoder::Error(GStreamer::PopError(bus.get()).value_or("the sound cannot be decoded"));
    const auto deadline = std::chrono::steady_clock::now() + AudioDecoder::kTimeout;
    for (;;) {
        // Waits at most 50 ms, so errors, the end and the deadline are looked at regularly even
        // when no sound arrives.
        if (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink.get()), 50 * GST_MSECOND)) {
            GstBuffer* buffer = gst_sample_get_buffer(sample);
            GstMapInfo map;
            if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                const auto* first = reinterpret_cast<const float*>(map.data);
                samples.insert(samples.end(), first, first + map.size / sizeof(float));
                gst_buffer_unmap(buffer, &map);
            }
            gst_sample_unref(sample);
            // Checked after each buffer, so an overlong sound is dropped soon after crossing the
            // limit instead of being decoded whole.
            if (samples.size() > limit)
                throw AudioDecoder::TooLong("the sound is longer than " + std::to_string(int(maxSeconds)) + " s");
            continue;
        }
        // Errors are looked at before the end of the stream, so a failed decode is not returned as
        // a short but complete sound.
        if (auto failure = GStreamer::PopError(bus.get())) throw AudioDecoder::Error(*failure);
        if (gst_app_sink_is_eos(GST_APP_SINK(sink.get()))) break;
        if (std::chrono::steady_clock::now() > deadline) throw AudioDecoder::Error("decoding took too long");
    }
    if (samples.empty()) throw AudioDecoder::Error("the file holds no sound");
    return samples;
}

}  // namespace

std::vector<float> AudioDecoder::Decode(std::string_view bytes, double maxSeconds) {
    if (bytes.empty()) throw Error("the sound is empty");
    Pipeline pipeline = Launch("giostreamsrc name=source");
    // A seekable stream: MPEG-4 files keep their index at the end, which the
    // demuxer reaches by seeking.
    GInputStream* stream = g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
    std::unique_ptr<GstElement, ObjectUnref> source(gst_bin_get_by_name(GST_BIN(pipeline.get()), "source"));
    g_object_set(source.get(), "stream", stream, nullptr);
    // The source element keeps its own reference to the stream.
    g_object_unref(stream);
    return Run(pipeline.get(), maxSeconds);
}

std::vector<float> AudioDecoder::DecodeFile(const std::filesystem::path& path, double maxSeconds) {
    Pipeline pipeline = Launch("filesrc name=source");
    std::unique_ptr<GstElement, ObjectUnref> source(gst_bin_get_by_name(GST_BIN(pipeline.get()), "source"));
    g_object_set(source.get(), "location", path.c_str(), nullptr);
    return Run(pipeline.get(), maxSeconds);
}

void AudioDecoder::Preload() {
    if (!GStreamer::Initialize()) return;
    // The libav plugin brings the whole of FFmpeg (and what its filters link:
    // speech synthesis, SVG) into memory for one decoder; where another plugin
    // decodes the same stream (FAAD for AAC), libav's are not chosen.
    const auto fromLibav = [](gpointer factory) {
        const gchar* plugin = gst_plugin_feature_get_plugin_name(GST_PLUGIN_FEATURE(factory));
        return plugin && std::string_view(plugin) == "libav";
    };
    GList* decodable = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODABLE, GST_RANK_MARGINAL);
    for (const char* description : {"video/quicktime", "audio/mpeg, mpegversion=(int)4, stream-format=(string)raw"}) {
        GstCaps* caps = gst_caps_from_string(description);
        GList* fitting = gst_element_factory_list_filter(decodable, caps, GST_PAD_SINK, FALSE);
        bool others = false;
        // The whole list is searched before any rank changes: libav may be demoted only if another
        // plugin fits, otherwise nothing would be left to decode the format.
        for (GList* item = fitting; item; item = item->next) others = others || !fromLibav(item->data);
        for (GList* item = fitting; item; item = item->next) {
            if (others && fromLibav(item->data)) {
                // With rank NONE, decodebin no longer picks this factory automatically, for the
                // rest of the process.
                gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(item->data), GST_RANK_NONE);
            } else if (GstPluginFeature* loaded = gst_plugin_feature_load(GST_PLUGIN_FEATURE(item->data))) {
                gst_object_unref(loaded);
            }
        }
        gst_plugin_feature_list_free(fitting);
        gst_caps_unref(caps);
    }
    gst_plugin_feature_list_free(decodable);
}

}  // namespace recognition_service
