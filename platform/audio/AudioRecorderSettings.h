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
};

}  // namespace platform::audio
