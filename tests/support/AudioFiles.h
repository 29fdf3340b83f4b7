#pragma once

#include <chrono>
#include <filesystem>
#include <string>

// Sound files for audio tests, and what GStreamer reads from a file.
class AudioFiles {
public:
    struct Info {
        bool readable = false;
        std::string container;  // caps name of the outermost stream, e.g. "video/quicktime", "audio/x-wav"
        std::string codec;      // caps of the audio stream, e.g. "audio/mpeg, mpegversion=(int)4, ..."
        int sampleRate = 0;
        int channels = 0;
        int depth = 0;  // bits per sample, when the stream tells
        std::chrono::milliseconds duration{0};
    };

    static Info Inspect(const std::filesystem::path& path);
    // An Ogg Vorbis sine tone of the given length (44.1 kHz stereo).
    static void WriteOggTone(const std::filesystem::path& path, std::chrono::milliseconds length);
};
