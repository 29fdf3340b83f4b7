#pragma once

#include "platform/audio/AudioPlayer.h"
#include "platform/audio/AudioRecorder.h"
#include "platform/audio/AudioRecorderSettings.h"
#include "platform/audio/InputQueue.h"
#include "platform/audio/Microphone.h"

#include <memory>
#include <string>

namespace platform::audio {

// Makes recorders and players on the machine's sound devices (as configured:
// see Microphone). Reached through Platform::Get<AudioDevices>().
class AudioDevices {
public:
    enum class Output {
        Default,  // the desktop's audio output
        Silent,   // plays in real time into nothing (tests, machines without sound)
    };

    // Where recorders take their sound from, so that a recorder that cannot
    // be made is told by its cause: a microphone, a sound file standing in for
    // one, or nothing at all because the sound part could not be loaded (the
    // user has been told that already).
    enum class SoundSource { Microphone, MicrophoneFile, Missing };

    virtual ~AudioDevices() = default;

    virtual SoundSource Source() const { return SoundSource::Microphone; }

    // None, with the reason in `error`, when the settings or the microphone
    // cannot be used.
    virtual std::shared_ptr<AudioRecorder> CreateRecorder(const std::string& path,
                                                          const AudioRecorderSettings& settings,
                                                          std::string& error) = 0;
    // None, with the reason in `error`, when the file does not open as audio.
    virtual std::shared_ptr<AudioPlayer> CreatePlayer(const std::string& path, std::string& error) = 0;
    // A stopped input queue for `format`; throws AudioQueueError when the format
    // or the microphone cannot be used.
    virtual std::unique_ptr<InputQueue> CreateInputQueue(const StreamFormat& format) = 0;

    // GStreamer devices from the sound module; the microphone comes from the
    // --microphone launch option.
    static std::shared_ptr<AudioDevices> CreateDefault();
    // The same with this microphone and output. Without the module, devices
    // whose every recorder, player and queue fails with the missing message.
    static std::shared_ptr<AudioDevices> Load(const Microphone& microphone, Output output);
};

}  // namespace platform::audio
