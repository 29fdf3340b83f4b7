/*
 * Turns microphone text or the launch option into a Microphone; empty text means the default
 * device, and unrecognised text becomes a file path, unchecked here.
 */
#include "platform/audio/Microphone.h"

#include "platform/LaunchOptions.h"

namespace platform::audio {

Microphone Microphone::Parse(const std::string& text) {
    if (text.empty() || text == kDefaultName) return {};
    if (text == kToneName) return Tone();
    return FromFile(text);
}

Microphone Microphone::FromLaunchOptions() {
    const auto option = LaunchOptions::Current().microphone;
    return option ? Parse(*option) : Microphone{};
}

}  // namespace platform::audio
