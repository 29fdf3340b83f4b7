/*
 * Passes requests for recorders and players on to the GStreamer classes, adding the microphone and
 * output fixed at construction.
 */
#include "platform/audio/GstAudioDevices.h"

#include "platform/audio/GstAudioPlayer.h"
#include "platform/audio/GstAudioRecorder.h"

namespace platform::audio {

GstAudioDevices::GstAudioDevices(Microphone microphone, Output output)
    : microphone_(std::move(microphone)), output_(output) {}

std::shared_ptr<AudioRecorder> GstAudioDevices::CreateRecorder(const std::string& path,
                                                               const AudioRecorderSettings& settings,
                                                               std::string& error) {
    return GstAudioRecorder::Create(path, settings, microphone_, error);
}

std::shared_ptr<AudioPlayer> GstAudioDevices::CreatePlayer(const std::string& path, std::string& error) {
    // The player gets a flag, not the enum, so a further Output value would count as not silent.
    return GstAudioPlayer::Create(path, output_ == Output::Silent, error);
}

}  // namespace platform::audio
