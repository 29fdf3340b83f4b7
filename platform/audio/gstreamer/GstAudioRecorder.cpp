/*
 * Records a microphone into a WAV or AAC file. Create checks the settings and builds the pipeline,
 * Prepare takes it to PAUSED, Record to PLAYING, and Stop sends the end of the stream through and
 * closes it. The state moves only forward, ending in Finished, so one recorder makes at most one
 * recording. No thread watches the bus: a stream that ends by itself is noticed at the next
 * Record, IsRecording or Stop, or on destruction. mutex_ guards the state and error text, and
 * finish notices go out after it is released.
 */
#include "platform/audio/gstreamer/GstAudioRecorder.h"

#include "platform/Log.h"
#include "platform/audio/gstreamer/GStreamer.h"

#include <filesystem>

namespace platform::audio {

namespace {

// GStreamer counts time in nanoseconds, so 5000 ms becomes 5,000,000,000.
GstClockTime Nanoseconds(std::chrono::milliseconds ms) { return static_cast<GstClockTime>(ms.count()) * GST_MSECOND; }

// Element names are ours; outside values (paths, numbers) are set as properties,
// never written into a pipeline description.
GstElement* Launch(const std::string& description, std::string& error) {
    GError* gerror = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &gerror);
    if (gerror) {
        error = gerror->message;
        g_error_free(gerror);
        // The parser can report an error and still return a partly built pipeline, which has to be
        // released too.
        if (pipeline) gst_object_unref(pipeline);
        return nullptr;
    }
    return pipeline;
}

// Returns a new reference that the caller must unref; null when no element has that name.
GstElement* Child(GstElement* pipeline, const char* name) { return gst_bin_get_by_name(GST_BIN(pipeline), name); }

// Takes over the caller's caps reference; the element keeps its own.
void SetCaps(GstElement* pipeline, const char* name, GstCaps* caps) {
    GstElement* element = Child(pipeline, name);
    g_object_set(element, "caps", caps, nullptr);
    gst_object_unref(element);
    gst_caps_unref(caps);
}

// The WAV sample format for the settings, or none when WAV cannot hold it.
const char* WavSampleFormat(const AudioRecorderSettings& settings) {
    if (settings.bigEndian) return nullptr;
    // Float samples fit at 32 or 64 bits, so 16-bit float gives null and Create refuses it.
    if (settings.isFloat) return settings.bitDepth == 32 ? "F32LE" : settings.bitDepth == 64 ? "F64LE" : nullptr;
    switch (settings.bitDepth) {
        // WAV stores 8-bit samples unsigned, unlike the wider integer sizes.
        case 8: return "U8";
        case 16: return "S16LE";
        case 24: return "S24LE";
        case 32: return "S32LE";
        default: return nullptr;
    }
}

// Looks up factories without creating an element. The returned name points into the constant list,
// so it stays valid.
const char* AvailableAacEncoder() {
    for (const char* name : GstAudioRecorder::kAacEncoders) {
        if (GstElementFactory* factory = gst_element_factory_find(name)) {
            gst_object_unref(factory);
            return name;
        }
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<GstAudioRecorder> GstAudioRecorder::Create(const std::string& path,
                                                           const AudioRecorderSettings& settings,
                                                           const Microphone& microphone, std::string& error) {
    if (!GStreamer::Initialize(&error)) return nullptr;
    // The fraction is dropped before the range check: 7999.9 becomes 7999 and is refused, while
    // 44100.5 records at 44100.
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
    const char* sampleFormat = nullptr;
    if (settings.format == AudioRecorderSettings::Format::Mpeg4Aac) {
        const char* encoder = AvailableAacEncoder();
        if (!encoder) {
            error = "no AAC encoder is installed";
            return nullptr;
        }
        // The encoder gets a fixed name so that its bit rate can be set below, whichever encoder
        // was found.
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

    // Opened before the pipeline is built, because its description forms the head of the pipeline
    // text.
    auto microphoneSource = GstMicrophone::Open(microphone, rate, settings.channels, error);
    if (!microphoneSource) return nullptr;

    GstElement* pipeline = Launch(microphoneSource->Description() + " ! audioconvert ! audioresample ! capsfilter name=shape ! " + encoding +
                                      " ! filesink name=sink",
                                  error);
    if (!pipeline) return nullptr;

    // A null sampleFormat marks the AAC case. There the caps fix just rate and channels, leaving
    // audioconvert and the encoder to agree on a sample format.
    if (sampleFormat) {
        SetCaps(pipeline, "shape", GStreamer::AudioCaps(rate, settings.channels, sampleFormat));
    } else {
        SetCaps(pipeline, "shape", GStreamer::AudioCaps(rate, settings.channels));
        GstElement* encoder = Child(pipeline, "encoder");
        // As text, which GObject turns into the encoder's own integer type.
        gst_util_set_object_arg(G_OBJECT(encoder), "bitrate", std::to_string(settings.AacBitrate()).c_str());
        gst_object_unref(encoder);
    }
    GstElement* sink = Child(pipeline, "sink");
    g_object_set(sink, "location", path.c_str(), nullptr);
    gst_object_unref(sink);

    microphoneSource->Attach(pipeline);

    return std::shared_ptr<GstAudioRecorder>(new GstAudioRecorder(path, pipeline, std::move(microphoneSource)));
}

// Takes over the pipeline reference and holds one on the bus; the destructor releases both.
GstAudioRecorder::GstAudioRecorder(std::string path, GstElement* pipeline, std::unique_ptr<GstMicrophone> microphone)
    : path_(std::move(path)), microphone_(std::move(microphone)), pipeline_(pipeline), bus_(gst_element_get_bus(pipeline)) {}

GstAudioRecorder::~GstAudioRecorder() {
    {
        // Unlike Stop, destruction sends no finish notice.
        std::lock_guard lock(mutex_);
        // A recorder dropped while recording still leaves a complete file.
        if (state_ == State::Recording && !EndIfOverLocked()) FinishStreamLocked();
        // Runs whatever the state was, since a pipeline must be in NULL before its last reference
        // goes. If it is already closed, this changes nothing.
        CloseLocked();
    }
    gst_object_unref(bus_);
    gst_object_unref(pipeline_);
}

std::string GstAudioRecorder::ErrorText() const {
    std::lock_guard lock(mutex_);
    return error_;
}

bool GstAudioRecorder::Prepare() {
    std::lock_guard lock(mutex_);
    // A repeated call succeeds while the recorder is still Prepared and fails once it is Recording
    // or Finished.
    if (state_ != State::Created) return state_ == State::Prepared;
    std::error_code ec;
    // Asked before the state change, because filesink creates the file on the way to PAUSED.
    const bool existed = std::filesystem::exists(path_, ec);
    // A live source may answer NO_PREROLL, which counts as success. ASYNC means the change is
    // still going on, and ASYNC after the wait means it timed out.
    GstStateChangeReturn result = gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    if (result == GST_STATE_CHANGE_ASYNC)
        result = gst_element_get_state(pipeline_, nullptr, nullptr, Nanoseconds(kStateTimeout));
    auto failure = GStreamer::PopError(bus_);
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
            // Unlike in Prepare, a change still pending after the wait is accepted; an error that
            // comes later is found by EndIfOverLocked.
            if (result == GST_STATE_CHANGE_FAILURE || failure) {
                error_ = failure.value_or("the recording could not start");
                CloseLocked();
                // Callers need not look at this result, so say it here; and drop the
                // empty file so that it is not taken for a recording.
                platform::LogLine(std::string(kCannotStartText) + path_ + ": " + error_);
                std::error_code ec;
                // Just a file of zero bytes is removed; one that already holds data stays.
                if (std::filesystem::is_regular_file(path_, ec) && std::filesystem::file_size(path_, ec) == 0)
                    std::filesystem::remove(path_, ec);
                return false;
            }
            state_ = State::Recording;
            return true;
        }
        if (state_ != State::Recording) return false;
        // Calling Record again while recording only checks that the stream still runs; it does not
        // restart it.
        ended = EndIfOverLocked();
        if (!ended) return true;
    }
    // Sent without the lock: mutex_ is not recursive, so a listener calling ErrorText or
    // IsRecording would otherwise deadlock.
    NotifyFinished(*ended);
    return false;
}

// More than a query: when it finds the stream over, it closes the pipeline and notifies the
// listener before returning false.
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

// Does nothing unless recording, so a recorder that is merely Prepared stays so. Otherwise it can
// block for up to kFinishTimeout while the file is completed.
void GstAudioRecorder::Stop() {
    std::optional<bool> ended;
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Recording) return;
        // Checked first because a stream that is already over has put its closing message on the
        // bus; there is nothing left to wait for.
        ended = EndIfOverLocked();
        if (!ended) {
            FinishStreamLocked();
            // FinishStreamLocked clears error_ before it starts, so an empty text here means the
            // file was completed.
            ended = error_.empty();
            CloseLocked();
        }
    }
    NotifyFinished(*ended);
}

std::optional<bool> GstAudioRecorder::EndIfOverLocked() {
    // Does not wait, and throws away messages of other kinds queued ahead. If both an error and an
    // end of stream are queued, the earlier one decides the result.
    GstMessage* message = gst_bus_pop_filtered(bus_, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    if (!message) return std::nullopt;
    const bool ok = GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (!ok) error_ = GStreamer::ErrorText(message);
    gst_message_unref(message);
    CloseLocked();
    return ok;
}

void GstAudioRecorder::FinishStreamLocked() {
    // The muxer writes the file's index only when the end of the stream reaches it.
    error_.clear();
    // The event enters at the source and passes through the encoder and muxer behind the last
    // samples; the pipeline reports EOS once the file sink has it.
    gst_element_send_event(pipeline_, gst_event_new_eos());
    // The caller holds mutex_ throughout this wait, so ErrorText and IsRecording on other threads
    // block until it is over.
    GstMessage* message = gst_bus_timed_pop_filtered(bus_, Nanoseconds(kFinishTimeout),
                                                     static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    if (!message) {
        error_ = "the recording did not finish in time";
        return;
    }
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) error_ = GStreamer::ErrorText(message);
    gst_message_unref(message);
}

// Needs mutex_ held. error_ is kept, so ErrorText still gives the reason afterwards.
void GstAudioRecorder::CloseLocked() {
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    state_ = State::Finished;
}

}  // namespace platform::audio
