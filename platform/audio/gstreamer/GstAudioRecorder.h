#pragma once

#include "platform/audio/AudioRecorder.h"
#include "platform/audio/AudioRecorderSettings.h"
#include "platform/audio/gstreamer/GstMicrophone.h"
#include "platform/audio/Microphone.h"

#include <gst/gst.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform::audio {

// A file recorder on one GStreamer pipeline:
//   microphone ! audioconvert ! audioresample ! caps ! (AAC encoder ! mp4mux | wavenc) ! filesink
// Its bus is read only from the recorder's own calls (no main loop, no bus thread).
class GstAudioRecorder final : public AudioRecorder {
public:
    static constexpr std::chrono::milliseconds kStateTimeout{5000};
    // Stop waits this long for the end of the stream to reach the file.
    static constexpr std::chrono::milliseconds kFinishTimeout{5000};
    static constexpr const char* kCannotStartText = "Audio recorder: cannot start recording ";
    // Encoders tried in this order.
    static constexpr const char* kAacEncoders[] = {"voaacenc", "avenc_aac"};

    static std::shared_ptr<GstAudioRecorder> Create(const std::string& path, const AudioRecorderSettings& settings,
                                                    const Microphone& microphone, std::string& error);
    ~GstAudioRecorder() override;
    GstAudioRecorder(const GstAudioRecorder&) = delete;
    GstAudioRecorder& operator=(const GstAudioRecorder&) = delete;

    bool Prepare() override;
    bool Record() override;
    void Stop() override;
    bool IsRecording() override;
    std::string Path() const override { return path_; }
    std::string ErrorText() const override;

private:
    enum class State { Created, Prepared, Recording, Finished };

    GstAudioRecorder(std::string path, GstElement* pipeline, std::unique_ptr<GstMicrophone> microphone);

    // When the stream ended or failed by itself: closes the pipeline and gives the
    // success flag; none while it still runs.
    std::optional<bool> EndIfOverLocked();
    void FinishStreamLocked();
    void CloseLocked();

    const std::string path_;
    // Declared before the pipeline, whose source reads it, so that it goes last.
    std::unique_ptr<GstMicrophone> microphone_;
    mutable std::mutex mutex_;
    State state_ = State::Created;
    GstElement* pipeline_;
    GstBus* bus_;
    std::string error_;
};

}  // namespace platform::audio
