#pragma once

#include "Fft.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace recognition_service {

// How a sound may differ from the song it holds: played `tempo` times as
// quick and `pitch` times as high (a recording played at another speed
// changes both alike). A sound fingerprinted with its change is measured on
// the song's own time and frequency scales.
struct SoundChange {
    double tempo = 1.0;
    double pitch = 1.0;
};

// What a sound looks like to the service: per 20 ms frame, the log energy of
// 32 mel-spaced frequency bands, as dB above the band's own background (a low
// percentile of the band over the sound, but never more than 60 dB under the
// sound's loudest band), capped, so that neither the playback level nor a
// steady noise matters; each band less its mean. Bands that hold nothing that
// changes (a narrow-band recording, a tone) are left out of every comparison.
// A sound with next to nothing above 4 kHz (sampled at 8 kHz, or a bird that
// sings low) is narrow: only its bands under 4 kHz are fingerprinted, and it
// is compared with references as they would be heard through 8 kHz sampling.
class SoundFingerprint {
public:
    static constexpr int kSampleRate = 16000;
    static constexpr int kFrameSize = 512;  // 32 ms, Hann window
    static constexpr int kHop = 320;        // 20 ms
    static constexpr int kBands = 32;
    static constexpr double kLowestHz = 150.0;
    static constexpr double kHighestHz = 7800.0;
    static constexpr double kRangeDb = 60.0;
    static constexpr double kBackgroundPercentile = 0.3;
    static constexpr double kAboveBackgroundDb = 3.0;
    static constexpr double kCapDb = 30.0;
    // Two sounds are compared only where they overlap by at least this much
    // (or by the whole of the shorter one, when it is shorter).
    static constexpr double kMinOverlapSeconds = 1.0;

    // The top of what 8 kHz sampling keeps, and the share of a sound's energy
    // above it that is still next to nothing: what a resampler's filter lets
    // through just above its cut-off, from a song loudest up there. A bird
    // that sings low may have as little there; heard narrow, it loses nothing.
    static constexpr double kNarrowHz = 4000.0;
    static constexpr double kNarrowShare = 0.01;

    enum class Bandwidth {
        AsHeard,
        // A reference's: also as it would be heard through 8 kHz sampling (Narrowed).
        AsHeardAndNarrowed,
    };

    using Change = SoundChange;

    // From 16 kHz mono samples.
    explicit SoundFingerprint(std::span<const float> samples, Bandwidth bandwidth = Bandwidth::AsHeard,
                              Change change = {});

    // The power in every FFT bin of every frame of a sound, the frames taken
    // as for a sound `tempo` times as quick: what fingerprints of it at any
    // pitch are measured from.
    class Spectrogram {
    public:
        Spectrogram(std::span<const float> samples, double tempo);
        int Frames() const { return frames_; }

    private:
        friend class SoundFingerprint;
        int frames_ = 0;
        std::vector<float> power_;  // frames x bins
    };
    // Heard as it is, from a spectrogram, for a sound `pitch` times as high.
    SoundFingerprint(const Spectrogram& spectrogram, double pitch);

    static int FramesOf(std::size_t samples, double tempo = 1.0);
    int Frames() const { return frames_; }
    double Seconds() const { return double(frames_) * kHop / kSampleRate; }
    // The bands that take part in comparisons, one bit per band.
    uint32_t Bands() const { return bands_; }
    bool Narrow() const { return narrow_; }
    // The sound as it would be heard through 8 kHz sampling, once made with
    // Bandwidth::AsHeardAndNarrowed: the bands under 4 kHz only, each measured
    // against the loudest of them. This one itself where that changes nothing
    // (it is narrow, or loudest under 4 kHz).
    const SoundFingerprint& Narrowed() const { return narrowed_ ? *narrowed_ : *this; }
    // Band values of one frame (kBands of them).
    const float* Frame(int frame) const { return values_.data() + std::size_t(frame) * kBands; }

    struct Comparison {
        double similarity = 0;  // -1 to 1
        int shift = 0;          // the sound's frame t + shift is the reference's frame t
    };
    // How well `reference` is heard in `sound`: the best normalised correlation
    // of the two, over the sound's bands, at every time shift where they
    // overlap enough, weighted down where the overlap covers less than the
    // shorter sound. `fft` must be at least ComparisonSize(reference, sound) long.
    static Comparison Compare(const SoundFingerprint& reference, const SoundFingerprint& sound, const Fft& fft);
    // The same over the shifts within `reach` of `around` only, summed
    // directly: for a few shifts, far cheaper than the transforms.
    static Comparison CompareNear(const SoundFingerprint& reference, const SoundFingerprint& sound, int around, int reach);
    static std::size_t ComparisonSize(int referenceFrames, int soundFrames);

    // How much of the sound's energy above its background each reference,
    // lying at its shift, accounts for when they are all fitted to the sound
    // together, band by band (least squares over time, in power, with gains of
    // zero or more), as a share of that energy: a bird singing behind another
    // accounts for less of it than the one in front, however well its song
    // matched; a gain of its own in each band lets a recording that lost some
    // bands (sampled at 8 kHz) be accounted for by the rest.
    static std::vector<double> Explained(std::span<const SoundFingerprint* const> references, std::span<const int> shifts,
                                         const SoundFingerprint& sound);

    // Makes and keeps what comparisons with this FFT size need. After Freeze,
    // other sizes are made for each comparison and not kept, so that memory
    // stays as prepared whatever lengths come.
    void PrepareFor(const Fft& fft) const;
    void Freeze() const;

private:
    // Half spectra (bins 0 to size / 2) of each band, one after the other: the
    // values are real, so the other half mirrors them.
    using Spectra = std::vector<Fft::Complex>;

    SoundFingerprint() = default;
    static int MinOverlap(int referenceFrames, int soundFrames);
    // The best of the comparisons at the shifts from first to last, given the
    // sum of the two sounds' products at each.
    template <typename Cross>
    static Comparison Best(const SoundFingerprint& reference, const SoundFingerprint& sound, int firstShift, int lastShift,
                           Cross cross);
    std::shared_ptr<const Spectra> BandSpectra(const Fft& fft) const;
    // From the power of every band in every frame; a narrow sound keeps only
    // the bands under 4 kHz.
    void Measure(std::vector<float> power, bool narrow);
    // From the power of every band in every frame: narrow or not, and (for a
    // reference) narrowed as well.
    void Finish(std::vector<float> power, Bandwidth bandwidth);

    int frames_ = 0;
    uint32_t bands_ = 0;
    bool narrow_ = false;
    std::unique_ptr<const SoundFingerprint> narrowed_;
    std::vector<float> values_;  // frames x bands
    std::vector<float> power_;   // frames x bands, linear, above the band's background

    mutable std::mutex spectraMutex_;
    mutable bool frozen_ = false;
    mutable std::map<std::size_t, std::shared_ptr<const Spectra>> spectra_;
};

}  // namespace recognition_service
