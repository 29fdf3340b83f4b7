#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A sound file as the app uploads it: played in a loop, as the virtual
// microphone plays it, cut to a length from an offset into the sound, and
// encoded as a recorder slot encodes it (16 kHz mono AAC in MPEG-4), without
// waiting for real time. Throws std::runtime_error when GStreamer cannot.
class SongClip {
public:
    static constexpr int kSampleRate = 16000;

    // 16 kHz mono samples.
    static std::vector<int16_t> Samples(const std::filesystem::path& sound, double seconds, double offsetSeconds = 0);
    // The bytes of the MPEG-4 file.
    static std::string Aac(const std::filesystem::path& sound, double seconds, double offsetSeconds = 0);
    static std::string Aac(const std::vector<int16_t>& samples);
};
