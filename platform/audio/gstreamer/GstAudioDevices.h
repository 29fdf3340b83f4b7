/*
 * Keeps one microphone and one output choice for its lifetime and builds recorders, players and
 * input queues from them. The constructor just stores the choices; GStreamer is started by the
 * classes behind the Create calls.
 */
#pragma once

#include "platform/audio/AudioDevices.h"

namespace platform::audio {

// Recorders, players and input queues on GStreamer pipelines: the sound module.
class GstAudioDevices final : public AudioDevices {
public:
    explicit GstAudioDevices(Microphone microphone, Output output = Output::Default);

    SoundSource Source() const override;
    std::shared_ptr<AudioRecorder> CreateRecorder(const std::string& path, const AudioRecorderSettings& settings,
                                                  std::string& error) override;
    std::shared_ptr<AudioPlayer> CreatePlayer(const std::string& path, std::string& error) override;
    std::unique_ptr<InputQueue> CreateInputQueue(const StreamFormat& format) override;

private:
    Microphone microphone_;
    Output output_;
};

}  // namespace platform::audio
