/*
 * Hands out GStreamer recorders, players and input queues, giving each the choice made at
 * construction: recorders and input queues get the microphone, players get the silent flag.
 * Failures come back in two ways: a recorder or player is null with the reason in the error
 * string, while an input queue throws AudioQueueError.
 */
#include "platform/audio/gstreamer/GstAudioDevices.h"

#include "platform/audio/gstreamer/GstAudioPlayer.h"
#include "platform/audio/gstreamer/GstAudioRecorder.h"
#include "platform/audio/gstreamer/GstInputQueue.h"

namespace platform::audio {

GstAudioDevices::GstAudioDevices(Microphone microphone, Output output)
    : microphone_(std::move(microphone)), output_(output) {}

AudioDevices::SoundSource GstAudioDevices::Source() const {
    // The test tone is reported as a plain microphone; just a file source is told apart.
    return microphone_.kind == Microphone::Kind::File ? SoundSource::MicrophoneFile : SoundSource::Microphone;
}

std::shared_ptr<AudioRecorder> GstAudioDevices::CreateRecorder(const std::string& path,
                                                               const AudioRecorderSettings& settings,
                                                               std::string& error) {
    return GstAudioRecorder::Create(path, settings, microphone_, error);
}

std::shared_ptr<AudioPlayer> GstAudioDevices::CreatePlayer(const std::string& path, std::string& error) {
    return GstAudioPlayer::Create(path, output_ == Output::Silent, error);
}

std::unique_ptr<InputQueue> GstAudioDevices::CreateInputQueue(const StreamFormat& format) {
    return GstInputQueue::Create(format, microphone_);
}

}  // namespace platform::audio

// The sound module's maker (BackEndModule::kSound).
extern "C" platform::audio::AudioDevices* SivarondMakeAudioDevices(const platform::audio::Microphone& microphone,
                                                                   platform::audio::AudioDevices::Output output) {
    // Nothing here keeps the new object, so ownership passes to the caller.
    return new platform::audio::GstAudioDevices(microphone, output);
}
