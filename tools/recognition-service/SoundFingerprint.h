#pragma once

#include "Fft.h"

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace recognition_service {

// What a sound looks like to the service: per 20 ms frame, the log energy of
// 32 mel-spaced frequency bands, in dB above a floor 60 dB under the sound's
// loudest band, so that the playback level does not matter.
class SoundFingerprint {
public:
    static constexpr int kSampleRate = 16000;
    static constexpr int kFrameSize = 512;  // 32 ms, Hann window
    static constexpr int kHop = 320;        // 20 ms
    static constexpr int kBands = 32;
    static constexpr double kLowestHz = 150.0;
    static constexpr double kHighestHz = 7800.0;
    static constexpr double kRangeDb = 60.0;
    // Two sounds are compared only where they overlap by at least this much
    // (or by the whole of the shorter one, when it is shorter).
    static constexpr double kMinOverlapSeconds = 1.0;

    // From 16 kHz mono samples.
    explicit SoundFingerprint(std::span<const float> samples);

    int Frames() const { return frames_; }
    double Seconds() const { return double(frames_) * kHop / kSampleRate; }
    // Band values of one frame (kBands of them), less the sound's mean value.
    const float* Frame(int frame) const { return values_.data() + std::size_t(frame) * kBands; }

    // How well `reference` is heard in `sound`: the best normalised correlation
    // (-1 to 1) of the two over every time shift where they overlap enough,
    // weighted down where the overlap covers less than the shorter sound.
    // `fft` must be at least ComparisonSize(reference, sound) long.
    static double Similarity(const SoundFingerprint& reference, const SoundFingerprint& sound, const Fft& fft);
    static std::size_t ComparisonSize(int referenceFrames, int soundFrames);
    // Makes ahead of time what comparisons with this FFT size need.
    void PrepareFor(const Fft& fft) const { BandSpectra(fft); }

private:
    using Spectra = std::vector<Fft::Complex>;  // kBands spectra of one size, one after the other

    // The per-band spectra for comparisons of the given FFT size; made once per size.
    std::shared_ptr<const Spectra> BandSpectra(const Fft& fft) const;

    int frames_ = 0;
    std::vector<float> values_;      // frames x bands, mean removed
    std::vector<double> prefixSum_;  // over frames: sums of a frame's values, and of their squares
    std::vector<double> prefixSquares_;

    mutable std::mutex spectraMutex_;
    mutable std::map<std::size_t, std::shared_ptr<const Spectra>> spectra_;
};

}  // namespace recognition_service
