#pragma once

#include "platform/audio/AudioDevices.h"
#include "platform/audio/Microphone.h"

namespace platform::audio {

// Recorders and players on GStreamer pipelines.
class GstAudioDevices final : public AudioDevices {
public:
    enum class Output {
        Default,  // the desktop's audio output
        Silent,   // plays in real time into nothing (tests, machines without sound)
    };

    explicit GstAudioDevices(Microphone microphone, Output output = Output::Default);

    std::shared_ptr<AudioRecorder> CreateRecorder(const std::string& path, const AudioRecorderSettings& settings,
                                                  std::string& error) override;
    std::shared_ptr<AudioPlayer> CreatePlayer(const std::string& path, std::string& error) override;
    std::unique_ptr<InputQueue> CreateInputQueue(const StreamFormat& format) override;

private:
    Microphone microphone_;
    Output output_;
};

}  // namespace platform::audio
