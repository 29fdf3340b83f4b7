/*
 * Probes audio files and writes test tones, both through GStreamer. Inspect runs a discoverer and
 * copies what it finds into a plain Info, while WriteOggTone builds a pipeline and blocks until
 * the file is finished. They report failure differently: Inspect returns an Info not marked
 * readable, WriteOggTone throws.
 */
#include "support/AudioFiles.h"

#include "platform/audio/gstreamer/GStreamer.h"

#include <gst/pbutils/pbutils.h>

#include <stdexcept>

using platform::audio::GStreamer;

namespace {

// Takes over the caller's reference to the caps and releases it, so they must not be used
// afterwards. Null caps give an empty string.
std::string CapsText(GstCaps* caps) {
    if (!caps) return {};
    gchar* text = gst_caps_to_string(caps);
    std::string result = text ? text : "";
    g_free(text);
    gst_caps_unref(caps);
    return result;
}

}  // namespace

AudioFiles::Info AudioFiles::Inspect(const std::filesystem::path& path) {
    Info info;
    if (!GStreamer::Initialize()) return info;
    GstDiscoverer* discoverer = gst_discoverer_new(10 * GST_SECOND, nullptr);
    if (!discoverer) return info;
    const std::string uri = GStreamer::FileUri(std::filesystem::absolute(path).string());
    GstDiscovererInfo* found = gst_discoverer_discover_uri(discoverer, uri.c_str(), nullptr);
    if (found && gst_discoverer_info_get_result(found) == GST_DISCOVERER_OK) {
        info.readable = true;
        // The discoverer counts in nanoseconds: 2,500,000,000 divided by GST_MSECOND (1,000,000)
        // gives 2500 ms.
        info.duration = std::chrono::milliseconds(gst_discoverer_info_get_duration(found) / GST_MSECOND);
        if (GstDiscovererStreamInfo* top = gst_discoverer_info_get_stream_info(found)) {
            if (GstCaps* caps = gst_discoverer_stream_info_get_caps(top)) {
                info.container = gst_structure_get_name(gst_caps_get_structure(caps, 0));
                gst_caps_unref(caps);
            }
            gst_discoverer_stream_info_unref(top);
        }
        GList* streams = gst_discoverer_info_get_audio_streams(found);
        if (streams) {
            // Only the first audio stream is described. The pointer is borrowed from the list, so
            // it must be read before the list is freed below.
            auto* audio = GST_DISCOVERER_AUDIO_INFO(streams->data);
            info.sampleRate = static_cast<int>(gst_discoverer_audio_info_get_sample_rate(audio));
            info.channels = static_cast<int>(gst_discoverer_audio_info_get_channels(audio));
            info.depth = static_cast<int>(gst_discoverer_audio_info_get_depth(audio));
            info.codec = CapsText(gst_discoverer_stream_info_get_caps(GST_DISCOVERER_STREAM_INFO(audio)));
        }
        gst_discoverer_stream_info_list_free(streams);
    }
    if (found) gst_discoverer_info_unref(found);
    g_object_unref(discoverer);
    return info;
}

void AudioFiles::WriteOggTone(const std::filesystem::path& path, std::chrono::milliseconds length) {
    if (!GStreamer::Initialize()) throw std::runtime_error("GStreamer is not available");
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(
        "audiotestsrc name=tone wave=sine freq=3000 ! audio/x-raw,rate=44100,channels=2 ! audioconvert ! vorbisenc ! "
        "oggmux ! filesink name=file",
        &error);
    if (error) {
        std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error(message);
    }
    GstElement* tone = gst_bin_get_by_name(GST_BIN(pipeline), "tone");
    // One buffer holds 441 samples, which is 10 ms at 44100 Hz, so 2500 ms takes 250 buffers. A
    // remainder under 10 ms is dropped: 2509 ms also gives 250.
    const int buffers = static_cast<int>(length.count() / 10);
    // The limit on buffers is what ends the stream; without it the source would run on and no
    // end-of-stream message would come.
    g_object_set(tone, "samplesperbuffer", 441, "num-buffers", buffers, nullptr);
    gst_object_unref(tone);
    GstElement* file = gst_bin_get_by_name(GST_BIN(pipeline), "file");
    g_object_set(file, "location", path.c_str(), nullptr);
    gst_object_unref(file);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // Returns null when neither message arrives within 30 seconds, which counts as a failure like
    // an error does.
    GstMessage* end = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND,
                                                 static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = end && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
    if (end) gst_message_unref(end);
    gst_object_unref(bus);
    // Elements must be back in the NULL state before their last reference goes; this also closes
    // the output file, before the result is checked.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    if (!ok) throw std::runtime_error("could not write " + path.string());
}
