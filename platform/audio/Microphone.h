#pragma once

#include <string>

namespace platform::audio {

// Where recordings take their sound from: the default capture device, an audio
// file played as a virtual microphone (looped, in real time), or a test tone.
struct Microphone {
    enum class Kind { Default, Tone, File };

    static constexpr const char* kDefaultName = "default";
    static constexpr const char* kToneName = "tone";

    Kind kind = Kind::Default;
    std::string file;  // Kind::File only

    // "default", "tone", or else a file path.
    static Microphone Parse(const std::string& text);
    // The --microphone launch option; the default device without one.
    static Microphone FromLaunchOptions();

    static Microphone Tone() { return {Kind::Tone, {}}; }
    static Microphone FromFile(std::string path) { return {Kind::File, std::move(path)}; }
};

}  // namespace platform::audio
