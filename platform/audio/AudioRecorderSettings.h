#pragma once

namespace platform::audio {

// What a file recorder writes: the encoding, the stream shape and, for AAC, the
// encoder quality; for linear PCM, the sample layout.
struct AudioRecorderSettings {
    enum class Format {
        Mpeg4Aac,   // AAC in an MPEG-4 audio file (.m4a)
        LinearPcm,  // uncompressed samples in a WAV file
    };
    // The phone platform's quality steps (and their numbers).
    enum class Quality { Min = 0, Low = 0x20, Medium = 0x40, High = 0x60, Max = 0x7F };

    Format format = Format::Mpeg4Aac;
    double sampleRate = 16000.0;
    int channels = 1;
    Quality quality = Quality::High;
    // Linear PCM only. WAV keeps little-endian integers of 8, 16, 24 or 32 bits,
    // or 32/64-bit floats; a big-endian layout cannot be written.
    int bitDepth = 16;
    bool bigEndian = false;
    bool isFloat = false;

    // The AAC bit rate (bit/s): about 28 kbit/s per channel at high quality, so
    // a 12-second mono clip stays near 40 KB.
    int AacBitrate() const {
        int perChannel = 28000;
        switch (quality) {
            case Quality::Min: perChannel = 16000; break;
            case Quality::Low: perChannel = 20000; break;
            case Quality::Medium: perChannel = 24000; break;
            case Quality::High: perChannel = 28000; break;
            case Quality::Max: perChannel = 32000; break;
        }
        return perChannel * channels;
    }
};

}  // namespace platform::audio
