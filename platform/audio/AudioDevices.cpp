#include "platform/audio/AudioDevices.h"

#include "platform/audio/GstAudioDevices.h"

namespace platform::audio {

std::shared_ptr<AudioDevices> AudioDevices::CreateDefault() {
    return std::make_shared<GstAudioDevices>(Microphone::FromLaunchOptions());
}

}  // namespace platform::audio
