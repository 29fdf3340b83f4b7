/*
 * Makes the source end of a capture pipeline in two steps: launch text first, set-up of the
 * launched element second. Open picks the text by kind and, for a file, gets the whole sound as
 * samples, from a process-wide cache or by running a separate decoding pipeline to its end. Attach
 * finds the source by name and sets the tone or connects the feed. After that appsrc drives the
 * flow: each time it wants data, OnNeedData copies the next piece out of the shared samples.
 */
#include "platform/audio/gstreamer/GstMicrophone.h"

#include "platform/audio/gstreamer/GStreamer.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include <chrono>
#include <map>
#include <mutex>
#include <tuple>

namespace platform::audio {

namespace {

using Samples = std::vector<std::int16_t>;

// Looked at only when a pull brought no sample, so it ends a decode that has stalled, not one that
// still delivers.
constexpr std::chrono::seconds kDecodeTimeout{60};
// The virtual microphone hands out sound in pieces of this length.
constexpr int kFeedPiecesPerSecond = 10;

// The caller owns the caps and must unref them; the element they are set on keeps its own
// reference.
GstCaps* PcmCaps(int rate, int channels) { return GStreamer::AudioCaps(rate, channels, "S16LE"); }

// Decodes a whole sound file to interleaved 16-bit samples of the given shape.
std::shared_ptr<const Samples> DecodeFile(const std::string& path, int rate, int channels, std::string& error) {
    GError* gerror = nullptr;
    GstElement* pipeline = gst_parse_launch(
        "filesrc name=file ! decodebin ! audioconvert ! audioresample ! capsfilter name=shape ! appsink name=sink "
        "sync=false",
        &gerror);
    // gst_parse_launch can report an error and still return a partly built pipeline, so both are
    // released here.
    if (gerror) {
        error = gerror->message;
        g_error_free(gerror);
        if (pipeline) gst_object_unref(pipeline);
        return nullptr;
    }
    GstElement* file = gst_bin_get_by_name(GST_BIN(pipeline), "file");
    // Set as a property rather than written into the launch text, where spaces, quotes or an
    // exclamation mark in the path would be parsed as syntax.
    g_object_set(file, "location", path.c_str(), nullptr);
    gst_object_unref(file);
    GstElement* shape = gst_bin_get_by_name(GST_BIN(pipeline), "shape");
    GstCaps* caps = PcmCaps(rate, channels);
    g_object_set(shape, "caps", caps, nullptr);
    gst_caps_unref(caps);
    gst_object_unref(shape);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    GstBus* bus = gst_element_get_bus(pipeline);

    auto samples = std::make_shared<Samples>();
    bool ok = gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    // A pipeline that cannot start (a missing file) has said why on its bus.
    if (!ok) error = GStreamer::PopError(bus).value_or("it cannot be played");
    const auto deadline = std::chrono::steady_clock::now() + kDecodeTimeout;
    while (ok) {
        // An empty pull means 100 ms went by or the stream ended. The checks below tell these
        // apart, and each sample skips them.
        if (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 100 * GST_MSECOND)) {
            GstMapInfo map;
            GstBuffer* buffer = gst_sample_get_buffer(sample);
            if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                const auto* first = reinterpret_cast<const std::int16_t*>(map.data);
                // The size is in bytes: 4096 bytes add 2048 samples, which is 1024 frames in
                // stereo.
                samples->insert(samples->end(), first, first + map.size / sizeof(std::int16_t));
                gst_buffer_unmap(buffer, &map);
            }
            gst_sample_unref(sample);
            continue;
        }
        if (gst_app_sink_is_eos(GST_APP_SINK(sink))) break;
        if (auto failure = GStreamer::PopError(bus)) {
            error = *failure;
            ok = false;
        } else if (std::chrono::steady_clock::now() > deadline) {
            error = "decoding took too long";
            ok = false;
        }
    }
    // An error can be posted although the sink reached its end; without this last look a partly
    // decoded file would count as whole.
    if (auto failure = ok ? GStreamer::PopError(bus) : std::nullopt) {
        error = *failure;
        ok = false;
    }
    // Elements must be back in the NULL state before their last reference goes.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(bus);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    // OnNeedData indexes the samples and takes the position modulo their count, so an empty set
    // must not get through.
    if (ok && samples->empty()) {
        error = "the file holds no sound";
        ok = false;
    }
    return ok ? samples : nullptr;
}

// A file is decoded once per shape and shared by every pipeline that plays it.
std::shared_ptr<const Samples> CachedDecode(const std::string& path, int rate, int channels, std::string& error) {
    static std::mutex mutex;
    static std::map<std::tuple<std::string, int, int>, std::shared_ptr<const Samples>> cache;
    // Held during the decode too, so two callers wanting the same file do not both decode it;
    // callers for other files wait as well.
    std::lock_guard lock(mutex);
    auto& entry = cache[{path, rate, channels}];
    // A failed decode leaves the entry null, so the next call tries again.
    if (!entry) entry = DecodeFile(path, rate, channels, error);
    return entry;
}

}  // namespace

// The decoded file, looped, stamped as a live stream (clocksync downstream
// paces it to real time). Used by the source's streaming thread alone: a
// pipeline started again may stream on another thread, but only once the
// previous one has stopped.
struct GstMicrophone::FileFeed {
    std::shared_ptr<const Samples> samples;
    int rate = 0;
    int channels = 0;
    std::size_t position = 0;  // next sample (not frame) to hand out
    std::uint64_t frames = 0;  // frames handed out so far
};

namespace {

void OnNeedData(GstAppSrc* source, guint, gpointer data) {
    auto* feed = static_cast<GstMicrophone::FileFeed*>(data);
    // Whole frames per piece: 44100 Hz gives 4410 frames, in stereo 8820 samples or 17640 bytes.
    // 11025 Hz rounds down to 1102 frames, and the time stamps below follow that real count.
    const std::size_t frames = static_cast<std::size_t>(feed->rate / kFeedPiecesPerSecond);
    const std::size_t count = frames * static_cast<std::size_t>(feed->channels);
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, count * sizeof(std::int16_t), nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    auto* out = reinterpret_cast<std::int16_t*>(map.data);
    const Samples& samples = *feed->samples;
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = samples[feed->position];
        // Wrapping sample by sample lets a piece run across the end of the file, or repeat a file
        // shorter than one piece.
        feed->position = (feed->position + 1) % samples.size();
    }
    gst_buffer_unmap(buffer, &map);
    // Worked out from the running total, so rounding does not add up and time keeps rising when
    // the position wraps. At 48000 Hz the third piece starts at frame 9600, which is 200 ms.
    GST_BUFFER_PTS(buffer) = gst_util_uint64_scale_int(feed->frames, GST_SECOND, feed->rate);
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale_int(frames, GST_SECOND, feed->rate);
    feed->frames += frames;
    // The push takes over the buffer, so it is not unreffed here.
    gst_app_src_push_buffer(source, buffer);
}

}  // namespace

std::unique_ptr<GstMicrophone> GstMicrophone::Open(const Microphone& microphone, int rate, int channels,
                                                   std::string& error) {
    std::unique_ptr<GstMicrophone> made(new GstMicrophone());
    made->kind_ = microphone.kind;
    switch (microphone.kind) {
        case Microphone::Kind::Default:
            made->description_ = "autoaudiosrc name=source";
            break;
        case Microphone::Kind::Tone:
            made->description_ = "audiotestsrc name=source is-live=true wave=sine";
            break;
        case Microphone::Kind::File: {
            std::string decodeError;
            auto samples = CachedDecode(microphone.file, rate, channels, decodeError);
            if (!samples) {
                error = "the microphone file " + microphone.file + " cannot be used: " + decodeError;
                return nullptr;
            }
            made->feed_ = std::make_unique<FileFeed>();
            made->feed_->samples = std::move(samples);
            made->feed_->rate = rate;
            made->feed_->channels = channels;
            // With format=time the stamps set in OnNeedData are stream times, which clocksync
            // needs to hold each buffer until it is due.
            made->description_ = "appsrc name=source is-live=true format=time max-buffers=4 ! clocksync";
            break;
        }
    }
    return made;
}

// Defined here because destroying feed_ needs the complete FileFeed, which the header only
// declares.
GstMicrophone::~GstMicrophone() = default;

void GstMicrophone::Attach(GstElement* pipeline) {
    GstElement* element = gst_bin_get_by_name(GST_BIN(pipeline), "source");
    if (!element) return;
    if (kind_ == Microphone::Kind::Tone) {
        g_object_set(element, "freq", kToneFrequency, "volume", kToneVolume, nullptr);
    } else if (feed_) {
        GstCaps* caps = PcmCaps(feed_->rate, feed_->channels);
        // The pushed buffers are bare bytes; the caps tell downstream their shape, which must be
        // the one the file was decoded to.
        gst_app_src_set_caps(GST_APP_SRC(element), caps);
        gst_caps_unref(caps);
        GstAppSrcCallbacks callbacks{};
        callbacks.need_data = OnNeedData;
        // GStreamer copies the callbacks struct but keeps the bare feed pointer, which stays owned
        // by this object.
        gst_app_src_set_callbacks(GST_APP_SRC(element), &callbacks, feed_.get(), nullptr);
    }
    gst_object_unref(element);
}

}  // namespace platform::audio
