/*
 * Turns a sound file into test audio through two GStreamer pipelines. Samples decodes the whole
 * file to 16 kHz mono and cuts a looping clip from it in memory; Aac feeds such samples to an
 * encoder, writes a temporary MPEG-4 file and returns its bytes. Both build their pipeline with
 * Launch and hand it to Finish, which waits for the end, releases it and turns a failure into an
 * exception.
 */
#include "support/SongClip.h"

#include "platform/audio/AudioRecorderSettings.h"
#include "platform/audio/gstreamer/GStreamer.h"
#include "platform/audio/gstreamer/GstAudioRecorder.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

using platform::audio::GStreamer;

namespace {

// The caller owns the pipeline returned and gives it up to Finish.
GstElement* Launch(const std::string& description) {
    std::string failure;
    if (!GStreamer::Initialize(&failure)) throw std::runtime_error("GStreamer is not available: " + failure);
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (error) {
        std::string message = error->message;
        g_error_free(error);
        // gst_parse_launch can report an error and still return a partly built pipeline, which
        // must be released too.
        if (pipeline) gst_object_unref(pipeline);
        throw std::runtime_error(message);
    }
    return pipeline;
}

// Setting a path as a property keeps spaces and quotes in it away from the parser of the pipeline
// description. The lookup returns a new reference, hence the unref.
void SetProperty(GstElement* pipeline, const char* element, const char* name, const char* value) {
    GstElement* child = gst_bin_get_by_name(GST_BIN(pipeline), element);
    g_object_set(child, name, value, nullptr);
    gst_object_unref(child);
}

// Runs to the end of the stream; throws on an error.
void Finish(GstElement* pipeline) {
    GstBus* bus = gst_element_get_bus(pipeline);
    // Blocks for at most 60 seconds. The bus keeps messages until they are popped, so an end or
    // error posted before this call is still found.
    GstMessage* end = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND,
                                                 static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    std::string failure;
    if (!end) failure = "timed out";
    else if (GST_MESSAGE_TYPE(end) == GST_MESSAGE_ERROR) failure = GStreamer::ErrorText(end);
    if (end) gst_message_unref(end);
    gst_object_unref(bus);
    // An element must be in the NULL state before its last reference goes. This comes before the
    // throw, so the pipeline is released on failure as well.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    if (!failure.empty()) throw std::runtime_error("SongClip: " + failure);
}

// Takes the first installed encoder in the recorder's own order of preference.
const char* AacEncoder() {
    for (const char* name : platform::audio::GstAudioRecorder::kAacEncoders) {
        if (GstElementFactory* factory = gst_element_factory_find(name)) {
            gst_object_unref(factory);
            return name;
        }
    }
    throw std::runtime_error("no AAC encoder is installed");
}

}  // namespace

std::vector<int16_t> SongClip::Samples(const std::filesystem::path& sound, double seconds, double offsetSeconds) {
    GstElement* pipeline =
        Launch("filesrc name=file ! decodebin ! audioconvert ! audioresample ! "
               "audio/x-raw,format=S16LE,rate=16000,channels=1 ! appsink name=sink sync=false");
    SetProperty(pipeline, "file", "location", sound.c_str());
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    std::vector<int16_t> song;
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    // Null means the end of the stream or ten seconds without a sample; Finish then tells an error
    // from a normal end.
    while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND)) {
        GstMapInfo map;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const auto* first = reinterpret_cast<const int16_t*>(map.data);
            // map.size is in bytes, so it is divided by two to count samples. They are copied
            // before the buffer is unmapped.
            song.insert(song.end(), first, first + map.size / sizeof(int16_t));
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
    }
    gst_object_unref(sink);
    // Asks the pipeline to end even when the loop stopped on its time limit, so that Finish has a
    // message to wait for.
    gst_element_send_event(pipeline, gst_event_new_eos());
    Finish(pipeline);
    if (song.empty()) throw std::runtime_error("SongClip: no sound in " + sound.string());

    std::vector<int16_t> clip(static_cast<std::size_t>(seconds * kSampleRate));
    // The modulo wraps an offset beyond the end, and the check above keeps its divisor from being
    // zero. With a 3 second song (48000 samples) and an offset of 4 seconds, 64000 wraps to 16000.
    // A 5 second clip then takes 32000 samples to the end and 48000 from the start.
    std::size_t at = static_cast<std::size_t>(offsetSeconds * kSampleRate) % song.size();
    for (auto& value : clip) {
        value = song[at];
        at = (at + 1) % song.size();
    }
    return clip;
}

std::string SongClip::Aac(const std::filesystem::path& sound, double seconds, double offsetSeconds) {
    return Aac(Samples(sound, seconds, offsetSeconds));
}

std::string SongClip::Aac(const std::vector<int16_t>& samples) {
    platform::audio::AudioRecorderSettings settings;  // a recorder slot's: 16 kHz mono AAC, high quality
    GstElement* pipeline = Launch("appsrc name=source format=time ! audioconvert ! " + std::string(AacEncoder()) +
                                  " name=encoder ! mp4mux ! filesink name=file");
    // The process id and the pipeline's address keep apart the files of encodings that run at the
    // same time.
    const auto path = std::filesystem::temp_directory_path() /
                      ("song-clip-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(pipeline)) + ".m4a");
    SetProperty(pipeline, "file", "location", path.c_str());
    GstElement* encoder = gst_bin_get_by_name(GST_BIN(pipeline), "encoder");
    g_object_set(encoder, "bitrate", settings.AacBitrate(), nullptr);
    gst_object_unref(encoder);

    GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
    // Raw samples carry no description of themselves, so the source must state their format before
    // any buffer is pushed.
    GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout", G_TYPE_STRING,
                                        "interleaved", "rate", G_TYPE_INT, kSampleRate, "channels", G_TYPE_INT, 1,
                                        nullptr);
    gst_app_src_set_caps(GST_APP_SRC(source), caps);
    gst_caps_unref(caps);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    // Copies the samples, so the pipeline does not depend on the caller's vector.
    GstBuffer* buffer = gst_buffer_new_memdup(samples.data(), samples.size() * sizeof(int16_t));
    GST_BUFFER_PTS(buffer) = 0;
    // Timestamps are in nanoseconds: 80000 samples at 16000 a second give 5 seconds, or
    // 5000000000.
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale_int(samples.size(), GST_SECOND, kSampleRate);
    gst_app_src_push_buffer(GST_APP_SRC(source), buffer);
    // The muxer completes the MPEG-4 file's index only at the end of the stream.
    gst_app_src_end_of_stream(GST_APP_SRC(source));
    gst_object_unref(source);
    // The file is read only after this, when the pipeline has stopped and closed it.
    Finish(pipeline);

    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    if (bytes.empty()) throw std::runtime_error("SongClip: the encoder wrote nothing");
    return bytes;
}
