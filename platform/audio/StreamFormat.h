#pragma once

#include <cstdint>

namespace platform::audio {

// The shape of a stream of audio packets, field by field as the phone platform
// describes it. Input queues take linear PCM: packed signed integers, one frame
// per packet.
struct StreamFormat {
    static constexpr std::uint32_t kLinearPcm = 0x6C70636D;  // 'lpcm'
    // Format flags.
    static constexpr std::uint32_t kIsFloat = 1;
    static constexpr std::uint32_t kIsBigEndian = 2;
    static constexpr std::uint32_t kIsSignedInteger = 4;
    static constexpr std::uint32_t kIsPacked = 8;

    double sampleRate = 0;
    std::uint32_t formatId = 0;
    std::uint32_t formatFlags = 0;
    std::uint32_t bytesPerPacket = 0;
    std::uint32_t framesPerPacket = 0;
    std::uint32_t bytesPerFrame = 0;
    std::uint32_t channelsPerFrame = 0;
    std::uint32_t bitsPerChannel = 0;
    std::uint32_t reserved = 0;

    friend bool operator==(const StreamFormat&, const StreamFormat&) = default;
};

}  // namespace platform::audio
