#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace recognition_service {

// The service hears everything at one shape: 16 kHz mono float samples in
// [-1, 1], the app's recording rate.
class AudioDecoder {
public:
    static constexpr int kSampleRate = 16000;
    static constexpr std::chrono::seconds kTimeout{20};

    // The sound cannot be decoded (not audio, damaged, unknown format, empty).
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    // The sound is longer than the caller allows.
    class TooLong : public Error {
    public:
        using Error::Error;
    };

    // Decodes an encoded sound held in memory (any container GStreamer knows:
    // AAC in MPEG-4 from the app). At most maxSeconds of sound, else TooLong.
    static std::vector<float> Decode(std::string_view bytes, double maxSeconds);
    static std::vector<float> DecodeFile(const std::filesystem::path& path, double maxSeconds);

    // Loads the demuxers, parsers and decoders of the app's uploads (AAC in
    // MPEG-4) ahead of time, so that the first upload is not slower than the rest.
    static void Preload();
};

}  // namespace recognition_service
