/*
 * Records sound to a WAV or AAC file through one GStreamer pipeline per recorder: source,
 * conversion, fixed sample shape, encoder, file. Create checks the settings and builds the
 * pipeline, Prepare pauses it, Record plays it, and Stop sends the end of stream and waits for it.
 * A finished recorder cannot be started again. Errors and an early end are noticed when a method
 * reads the bus, so IsRecording, Record and Stop each look there first. The mutex guards the state
 * and error text, and NotifyFinished runs after it is released.
 */
#include "platform/audio/GstAudioRecorder.h"

#include "platform/Log.h"
#include "platform/audio/GStreamer.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>
#include <vector>

namespace platform::audio {

namespace {

using Samples = std::vector<std::int16_t>;

// Counts for the whole file, not for one piece, and is looked at only when no sample arrived
// within a wait.
constexpr std::chrono::seconds kDecodeTimeout{60};
// The virtual microphone hands out sound in pieces of this length.
constexpr int kFeedPiecesPerSecond = 10;

// GStreamer counts time in nanoseconds: 250 ms become 250000000.
GstClockTime Nanoseconds(std::chrono::milliseconds ms) { return static_cast<GstClockTime>(ms.count()) * GST_MSECOND; }

// Element names are ours; outside values (paths, numbers) are set as properties,
// never written into a pipeline description.
GstElement* Launch(const std::string& description, std::string& error) {
    // The parser can set an error and still return a partly built pipeline. Any error counts as
    // failure here, so that pipeline is released.
    GError* gerror = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &gerror);
    if (gerror) {
        error = gerror->message;
        g_error_free(gerror);
        if (pipeline) gst_object_unref(pipeline);
        return nullptr;
    }
    return pipeline;
}

// Returns a new reference, which the caller has to release.
GstElement* Child(GstElement* pipeline, const char* name) { return gst_bin_get_by_name(GST_BIN(pipeline), name); }

// Takes over the caller's reference to caps, so freshly made caps can be passed straight in. The
// element keeps its own.
void SetCaps(GstElement* pipeline, const char* name, GstCaps* caps) {
    GstElement* element = Child(pipeline, name);
    g_object_set(element, "caps", caps, nullptr);
    gst_object_unref(element);
    gst_caps_unref(caps);
}

// Interleaved means that stereo samples alternate left, right, left, right, which DecodeFile and
// OnNeedData rely on when they treat the data as one flat array.
GstCaps* PcmCaps(const char* format, int rate, int channels) {
    return gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, format, "layout", G_TYPE_STRING, "interleaved",
                               "rate", G_TYPE_INT, rate, "channels", G_TYPE_INT, channels, nullptr);
}

// The WAV sample format for the settings, or none when WAV cannot hold it.
const char* WavSampleFormat(const AudioRecorderSettings& settings) {
    // WAV data is little-endian, so a big-endian request is refused rather than silently changed.
    if (settings.bigEndian) return nullptr;
    if (settings.isFloat) return settings.bitDepth == 32 ? "F32LE" : settings.bitDepth == 64 ? "F64LE" : nullptr;
    switch (settings.bitDepth) {
        // WAV stores 8-bit samples unsigned and the wider integer ones signed.
        case 8: return "U8";
        case 16: return "S16LE";
        case 24: return "S24LE";
        case 32: return "S32LE";
        default: return nullptr;
    }
}

// The first installed name in kAacEncoders wins, so the order of that list is the order of
// preference.
const char* AvailableAacEncoder() {
    for (const char* name : GstAudioRecorder::kAacEncoders) {
        if (GstElementFactory* factory = gst_element_factory_find(name)) {
            gst_object_unref(factory);
            return name;
        }
    }
    return nullptr;
}

// Decodes a whole sound file to interleaved 16-bit samples of the given shape.
std::shared_ptr<const Samples> DecodeFile(const std::string& path, int rate, int channels, std::string& error) {
    // sync=false lets the sink hand out samples as fast as they are decoded; otherwise a
    // one-minute file would take a minute.
    GstElement* pipeline = Launch(
        "filesrc name=file ! decodebin ! audioconvert ! audioresample ! capsfilter name=shape ! appsink name=sink sync=false",
        error);
    if (!pipeline) return nullptr;
    GstElement* file = Child(pipeline, "file");
    g_object_set(file, "location", path.c_str(), nullptr);
    gst_object_unref(file);
    SetCaps(pipeline, "shape", PcmCaps("S16LE", rate, channels));
    GstElement* sink = Child(pipeline, "sink");
    GstBus* bus = gst_element_get_bus(pipeline);

    auto samples = std::make_shared<Samples>();
    bool ok = gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    const auto deadline = std::chrono::steady_clock::now() + kDecodeTimeout;
    while (ok) {
        // A null result after 100 ms may mean a slow decoder, the end or an error, so the checks
        // below sort these out. While samples keep coming, they are skipped.
        if (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 100 * GST_MSECOND)) {
            GstMapInfo map;
            GstBuffer* buffer = gst_sample_get_buffer(sample);
            if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                const auto* first = reinterpret_cast<const std::int16_t*>(map.data);
                // map.size is in bytes: 4096 bytes add 2048 samples, or 1024 stereo frames.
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
    // An error can reach the bus around the time the sink reports the end, so look once more
    // before trusting the samples.
    if (auto failure = ok ? GStreamer::PopError(bus) : std::nullopt) {
        error = *failure;
        ok = false;
    }
    // Elements have to be back in the NULL state before their last reference goes.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(bus);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    // OnNeedData takes its position modulo the number of samples, so an empty result must not get
    // through.
    if (ok && samples->empty()) {
        error = "the file holds no sound";
        ok = false;
    }
    return ok ? samples : nullptr;
}

// A file is decoded once per shape and shared by every recorder that plays it.
std::shared_ptr<const Samples> CachedDecode(const std::string& path, int rate, int channels, std::string& error) {
    // The lock is held while decoding, so a second recorder wanting the same file waits and then
    // shares the result. Requests for other files wait too.
    static std::mutex mutex;
    static std::map<std::tuple<std::string, int, int>, std::shared_ptr<const Samples>> cache;
    std::lock_guard lock(mutex);
    // Mono and stereo of one file are separate entries. Entries stay until the program ends, so a
    // file changed under the same path keeps its old sound.
    auto& entry = cache[{path, rate, channels}];
    // A failed decode leaves the entry null, so the next request tries again.
    if (!entry) entry = DecodeFile(path, rate, channels, error);
    return entry;
}

}  // namespace

// The virtual microphone: the decoded file, looped, stamped as a live stream
// (clocksync downstream paces it to real time). Used only by the source's thread.
struct GstAudioRecorder::FileFeed {
    // Never empty, and shared with the cache and other recorders, hence const.
    std::shared_ptr<const Samples> samples;
    int rate = 0;
    int channels = 0;
    std::size_t position = 0;  // next sample (not frame) to hand out
    std::uint64_t frames = 0;  // frames handed out so far
};

namespace {

// Called by the source when it wants more data; makes and pushes one piece per call. At 44100 Hz
// stereo that is 4410 frames, 8820 samples or 17640 bytes, lasting 100 ms.
void OnNeedData(GstAppSrc* source, guint, gpointer data) {
    auto* feed = static_cast<GstAudioRecorder::FileFeed*>(data);
    const std::size_t frames = static_cast<std::size_t>(feed->rate / kFeedPiecesPerSecond);
    const std::size_t count = frames * static_cast<std::size_t>(feed->channels);
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, count * sizeof(std::int16_t), nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    auto* out = reinterpret_cast<std::int16_t*>(map.data);
    const Samples& samples = *feed->samples;
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = samples[feed->position];
        // Wraps to the start at the end of the file, also in the middle of a piece, so a file
        // shorter than one piece is repeated within it.
        feed->position = (feed->position + 1) % samples.size();
    }
    gst_buffer_unmap(buffer, &map);
    // The stamp comes from the running total, not from adding up durations, so rounding does not
    // build up. At 11025 Hz a piece has 1102 frames, and the second one starts at 99954648 ns, not
    // at 100 ms.
    GST_BUFFER_PTS(buffer) = gst_util_uint64_scale_int(feed->frames, GST_SECOND, feed->rate);
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale_int(frames, GST_SECOND, feed->rate);
    feed->frames += frames;
    // The push takes over the buffer, so it is not released here.
    gst_app_src_push_buffer(source, buffer);
}

}  // namespace

// Returns null with the reason in error when a setting, the encoder or the microphone file does
// not fit. The output file is not opened yet; that happens in Prepare.
std::shared_ptr<GstAudioRecorder> GstAudioRecorder::Create(const std::string& path,
                                                           const AudioRecorderSettings& settings,
                                                           const Microphone& microphone, std::string& error) {
    // Has to come first: the encoder lookup and the decoding below already use GStreamer.
    if (!GStreamer::Initialize(&error)) return nullptr;
    const int rate = static_cast<int>(settings.sampleRate);
    if (rate < 8000 || rate > 192000) {
        error = "unsupported sample rate " + std::to_string(settings.sampleRate);
        return nullptr;
    }
    if (settings.channels < 1 || settings.channels > 2) {
        error = "unsupported channel count " + std::to_string(settings.channels);
        return nullptr;
    }

    std::string encoding;
    // Stays null for AAC, and the caps further down are chosen by that.
    const char* sampleFormat = nullptr;
    if (settings.format == AudioRecorderSettings::Format::Mpeg4Aac) {
        const char* encoder = AvailableAacEncoder();
        if (!encoder) {
            error = "no AAC encoder is installed";
            return nullptr;
        }
        // The fixed name lets the bitrate be set later whichever encoder was found.
        encoding = std::string(encoder) + " name=encoder ! mp4mux";
    } else {
        sampleFormat = WavSampleFormat(settings);
        if (!sampleFormat) {
            error = "WAV files cannot hold " + std::to_string(settings.bitDepth) + "-bit " +
                    (settings.isFloat ? "float" : "integer") + (settings.bigEndian ? " big-endian" : "") + " samples";
            return nullptr;
        }
        encoding = "wavenc";
    }

    std::unique_ptr<FileFeed> feed;
    std::string source;
    switch (microphone.kind) {
        case Microphone::Kind::Default:
            source = "autoaudiosrc name=source";
            break;
        case Microphone::Kind::Tone:
            source = "audiotestsrc name=source is-live=true wave=sine";
            break;
        case Microphone::Kind::File: {
            std::string decodeError;
            auto samples = CachedDecode(microphone.file, rate, settings.channels, decodeError);
            if (!samples) {
                error = "the microphone file " + microphone.file + " cannot be used: " + decodeError;
                return nullptr;
            }
            feed = std::make_unique<FileFeed>();
            feed->samples = std::move(samples);
            feed->rate = rate;
            feed->channels = settings.channels;
            // format=time matches the time stamps OnNeedData sets. Four buffers of a tenth of a
            // second bound the waiting sound to about 0.4 s.
            source = "appsrc name=source is-live=true format=time max-buffers=4 ! clocksync";
            break;
        }
    }

    GstElement* pipeline = Launch(source + " ! audioconvert ! audioresample ! capsfilter name=shape ! " + encoding +
                                      " ! filesink name=sink",
                                  error);
    if (!pipeline) return nullptr;

    if (sampleFormat) {
        SetCaps(pipeline, "shape", PcmCaps(sampleFormat, rate, settings.channels));
    } else {
        // The sample format is left open here, so audioconvert can settle on one the encoder
        // accepts.
        SetCaps(pipeline, "shape",
                gst_caps_new_simple("audio/x-raw", "rate", G_TYPE_INT, rate, "channels", G_TYPE_INT, settings.channels,
                                    nullptr));
        GstElement* encoder = Child(pipeline, "encoder");
        g_object_set(encoder, "bitrate", AacBitrate(settings), nullptr);
        gst_object_unref(encoder);
    }
    GstElement* sink = Child(pipeline, "sink");
    g_object_set(sink, "location", path.c_str(), nullptr);
    gst_object_unref(sink);

    GstElement* element = Child(pipeline, "source");
    if (microphone.kind == Microphone::Kind::Tone) {
        g_object_set(element, "freq", kToneFrequency, "volume", kToneVolume, nullptr);
    } else if (feed) {
        // Describes what the feed delivers, always 16-bit, whatever the file is to hold. For a
        // 24-bit WAV, audioconvert widens the samples afterwards.
        GstCaps* caps = PcmCaps("S16LE", rate, settings.channels);
        gst_app_src_set_caps(GST_APP_SRC(element), caps);
        gst_caps_unref(caps);
        GstAppSrcCallbacks callbacks{};
        callbacks.need_data = OnNeedData;
        // The source gets a plain pointer and no destroy function, as the recorder owns the feed.
        // Moving the unique_ptr below does not change the address.
        gst_app_src_set_callbacks(GST_APP_SRC(element), &callbacks, feed.get(), nullptr);
    }
    gst_object_unref(element);

    return std::shared_ptr<GstAudioRecorder>(new GstAudioRecorder(path, pipeline, std::move(feed)));
}

// Takes over the pipeline reference and adds one for the bus; the destructor releases both.
GstAudioRecorder::GstAudioRecorder(std::string path, GstElement* pipeline, std::unique_ptr<FileFeed> feed)
    : path_(std::move(path)), pipeline_(pipeline), bus_(gst_element_get_bus(pipeline)), feed_(std::move(feed)) {}

GstAudioRecorder::~GstAudioRecorder() {
    {
        std::lock_guard lock(mutex_);
        // A recorder dropped while recording still leaves a complete file.
        if (state_ == State::Recording && !EndIfOverLocked()) FinishStreamLocked();
        // Stops the source's thread before the members are destroyed, since OnNeedData uses feed_
        // until then. If the recording was closed above, this only sets the same state again.
        CloseLocked();
    }
    gst_object_unref(bus_);
    gst_object_unref(pipeline_);
}

int GstAudioRecorder::AacBitrate(const AudioRecorderSettings& settings) {
    using Quality = AudioRecorderSettings::Quality;
    // Applies to a quality value outside the enum. Otherwise the rate grows with the channels:
    // Medium in stereo gives 24000 * 2 = 48000 bits per second.
    int perChannel = 28000;
    switch (settings.quality) {
        case Quality::Min: perChannel = 16000; break;
        case Quality::Low: perChannel = 20000; break;
        case Quality::Medium: perChannel = 24000; break;
        case Quality::High: perChannel = 28000; break;
        case Quality::Max: perChannel = 32000; break;
    }
    return perChannel * settings.channels;
}

std::string GstAudioRecorder::ErrorText() const {
    // Returns a copy made under the lock, because another thread may be replacing the text.
    std::lock_guard lock(mutex_);
    return error_;
}

bool GstAudioRecorder::Prepare() {
    std::lock_guard lock(mutex_);
    // A repeated call succeeds while still prepared, but gives false once recording has begun or
    // finished.
    if (state_ != State::Created) return state_ == State::Prepared;
    std::error_code ec;
    // Asked before the state change, because pausing opens the file and creates it.
    const bool existed = std::filesystem::exists(path_, ec);
    // A live source answers with NO_PREROLL instead of SUCCESS, which is not a failure; so the
    // check below names the bad results.
    GstStateChangeReturn result = gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    if (result == GST_STATE_CHANGE_ASYNC)
        result = gst_element_get_state(pipeline_, nullptr, nullptr, Nanoseconds(kStateTimeout));
    auto failure = GStreamer::PopError(bus_);
    // ASYNC at this point means that the wait ran out.
    if (result == GST_STATE_CHANGE_FAILURE || result == GST_STATE_CHANGE_ASYNC || failure) {
        error_ = failure.value_or("the recording could not be prepared");
        CloseLocked();
        // Leave no empty file behind that a later lookup could take for a recording.
        if (!existed) std::filesystem::remove(path_, ec);
        return false;
    }
    state_ = State::Prepared;
    return true;
}

bool GstAudioRecorder::Record() {
    std::optional<bool> ended;
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::Prepared) {
            GstStateChangeReturn result = gst_element_set_state(pipeline_, GST_STATE_PLAYING);
            if (result == GST_STATE_CHANGE_ASYNC)
                result = gst_element_get_state(pipeline_, nullptr, nullptr, Nanoseconds(kStateTimeout));
            auto failure = GStreamer::PopError(bus_);
            if (result == GST_STATE_CHANGE_FAILURE || failure) {
                error_ = failure.value_or("the recording could not start");
                CloseLocked();
                // Callers need not look at this result, so say it here; and drop the
                // empty file so that it is not taken for a recording.
                platform::LogLine(std::string(kCannotStartText) + path_ + ": " + error_);
                std::error_code ec;
                // Only an empty regular file is removed; one with data in it, or a device, stays.
                if (std::filesystem::is_regular_file(path_, ec) && std::filesystem::file_size(path_, ec) == 0)
                    std::filesystem::remove(path_, ec);
                return false;
            }
            state_ = State::Recording;
            return true;
        }
        // Neither an unprepared nor a finished recorder starts here. One already recording answers
        // true, unless the bus shows that it has ended.
        if (state_ != State::Recording) return false;
        ended = EndIfOverLocked();
        if (!ended) return true;
    }
    // Outside the locked block, so that code run by the notification can call this recorder again
    // without meeting the held mutex.
    NotifyFinished(*ended);
    return false;
}

bool GstAudioRecorder::IsRecording() {
    std::optional<bool> ended;
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Recording) return false;
        ended = EndIfOverLocked();
        if (!ended) return true;
    }
    NotifyFinished(*ended);
    return false;
}

// Returns only after the file is finished or the wait has run out. Does nothing unless recording,
// so a second call gives no second notification.
void GstAudioRecorder::Stop() {
    std::optional<bool> ended;
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Recording) return;
        ended = EndIfOverLocked();
        if (!ended) {
            FinishStreamLocked();
            // FinishStreamLocked clears the text first, so an empty one means that this ending
            // went well.
            ended = error_.empty();
            CloseLocked();
        }
    }
    NotifyFinished(*ended);
}

// Needs the mutex held. Gives no value while the recording goes on, true after a regular end and
// false after an error; in the last two cases the pipeline is already closed and the caller has to
// notify.
std::optional<bool> GstAudioRecorder::EndIfOverLocked() {
    GstMessage* message = gst_bus_pop_filtered(bus_, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    if (!message) return std::nullopt;
    const bool ok = GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (!ok) error_ = GStreamer::ErrorText(message);
    gst_message_unref(message);
    CloseLocked();
    return ok;
}

// Needs the mutex held, and keeps it for up to kFinishTimeout, so ErrorText and the other methods
// wait meanwhile. The caller closes the pipeline afterwards; closing it first would cut the file
// off before its index.
void GstAudioRecorder::FinishStreamLocked() {
    // The muxer writes the file's index only when the end of the stream reaches it.
    error_.clear();
    gst_element_send_event(pipeline_, gst_event_new_eos());
    GstMessage* message = gst_bus_timed_pop_filtered(bus_, Nanoseconds(kFinishTimeout),
                                                     static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    if (!message) {
        error_ = "the recording did not finish in time";
        return;
    }
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) error_ = GStreamer::ErrorText(message);
    gst_message_unref(message);
}

// Needs the mutex held. Going to NULL stops the streaming threads and closes the file, and no
// method leads out of Finished again.
void GstAudioRecorder::CloseLocked() {
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    state_ = State::Finished;
}

}  // namespace platform::audio
