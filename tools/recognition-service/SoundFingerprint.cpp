#include "SoundFingerprint.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <numeric>
#include <stdexcept>

namespace recognition_service {

namespace {

constexpr int kBins = SoundFingerprint::kFrameSize / 2 + 1;
// A band that varies less than this over the sound (dB, standard deviation) holds nothing to compare.
constexpr double kQuietBandDb = 1.0;
// A sound heard in fewer bands than this, or loudest nearly all the time in one
// band (give or take its neighbours) that does not change (a tone, a hum), is
// compared with nothing. Three bands are what is left of a song sung just
// under 4 kHz once sampled at 8 kHz.
constexpr int kMinBands = 3;
constexpr double kToneFrames = 0.9;

double Mel(double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); }
double Hz(double mel) { return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0); }

// The first FFT bin of each band, and one past the last band's end.
std::array<int, SoundFingerprint::kBands + 1> BandEdges() {
    std::array<int, SoundFingerprint::kBands + 1> edges{};
    const double low = Mel(SoundFingerprint::kLowestHz), high = Mel(SoundFingerprint::kHighestHz);
    const double binHz = double(SoundFingerprint::kSampleRate) / SoundFingerprint::kFrameSize;
    for (int b = 0; b <= SoundFingerprint::kBands; ++b) {
        const double hz = Hz(low + (high - low) * b / SoundFingerprint::kBands);
        edges[b] = std::clamp(int(std::lround(hz / binHz)), 1, kBins - 1);
        // Every band keeps at least one bin of its own.
        if (b > 0 && edges[b] <= edges[b - 1]) edges[b] = edges[b - 1] + 1;
    }
    return edges;
}

// The bands that start under kNarrowHz.
int NarrowBands() {
    static const int bands = [] {
        const auto edges = BandEdges();
        const double binHz = double(SoundFingerprint::kSampleRate) / SoundFingerprint::kFrameSize;
        int under = 0;
        while (under < SoundFingerprint::kBands && edges[under] * binHz < SoundFingerprint::kNarrowHz) ++under;
        return under;
    }();
    return bands;
}

std::vector<float> HannWindow() {
    std::vector<float> window(SoundFingerprint::kFrameSize);
    for (int i = 0; i < SoundFingerprint::kFrameSize; ++i)
        window[i] = float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / SoundFingerprint::kFrameSize));
    return window;
}

// Over frames: the sums of a frame's values in the chosen bands, and of their squares.
void PrefixSums(const SoundFingerprint& print, uint32_t bands, std::vector<double>& sums, std::vector<double>& squares) {
    sums.assign(std::size_t(print.Frames()) + 1, 0.0);
    squares.assign(std::size_t(print.Frames()) + 1, 0.0);
    for (int f = 0; f < print.Frames(); ++f) {
        double sum = 0, square = 0;
        for (int b = 0; b < SoundFingerprint::kBands; ++b) {
            if (!(bands >> b & 1U)) continue;
            const double v = print.Frame(f)[b];
            sum += v;
            square += v * v;
        }
        sums[f + 1] = sums[f] + sum;
        squares[f + 1] = squares[f] + square;
    }
}

}  // namespace

namespace {

// The song's band edges as they lie in a sound `pitch` times as high, in (fractional) bins.
std::array<double, SoundFingerprint::kBands + 1> ScaledEdges(double pitch) {
    static const auto edges = BandEdges();
    std::array<double, SoundFingerprint::kBands + 1> scaled{};
    for (int b = 0; b <= SoundFingerprint::kBands; ++b) scaled[b] = std::clamp(edges[b] * pitch, 1.0, double(kBins - 1));
    return scaled;
}

// The power of each band of one frame: whole bins, and the parts of the bins the edges cut.
void BandPowers(const float* bins, const std::array<double, SoundFingerprint::kBands + 1>& edges, float* bands) {
    for (int b = 0; b < SoundFingerprint::kBands; ++b) {
        double energy = 0;
        for (int k = int(edges[b]); k < kBins && k < edges[b + 1]; ++k)
            energy += (std::min(double(k + 1), edges[b + 1]) - std::max(double(k), edges[b])) * bins[k];
        bands[b] = float(energy);
    }
}

// Calls `frame(f, bins)` with the power in every FFT bin of each frame, taken every kHop / tempo samples.
template <typename Frame>
int EachFrame(std::span<const float> samples, double tempo, Frame frame) {
    static const Fft fft(SoundFingerprint::kFrameSize);
    static const auto window = HannWindow();
    const int frames = SoundFingerprint::FramesOf(samples.size(), tempo);
    const double hop = SoundFingerprint::kHop / tempo;
    std::vector<Fft::Complex> buffer(SoundFingerprint::kFrameSize);
    std::array<float, kBins> bins{};
    for (int f = 0; f < frames; ++f) {
        const auto start = std::size_t(std::lround(f * hop));
        for (int i = 0; i < SoundFingerprint::kFrameSize; ++i) {
            const std::size_t at = start + std::size_t(i);
            buffer[i] = Fft::Complex(at < samples.size() ? samples[at] * window[i] : 0.0F, 0.0F);
        }
        fft.Forward(buffer);
        for (int k = 0; k < kBins; ++k) bins[k] = std::norm(buffer[k]);
        frame(f, bins.data());
    }
    return frames;
}

}  // namespace

SoundFingerprint::Spectrogram::Spectrogram(std::span<const float> samples, double tempo) {
    frames_ = EachFrame(samples, tempo, [this](int, const float* bins) { power_.insert(power_.end(), bins, bins + kBins); });
}

SoundFingerprint::SoundFingerprint(const Spectrogram& spectrogram, double pitch) {
    if (spectrogram.frames_ == 0) return;
    frames_ = spectrogram.frames_;
    const auto edges = ScaledEdges(pitch);
    std::vector<float> power(std::size_t(frames_) * kBands);
    for (int f = 0; f < frames_; ++f)
        BandPowers(spectrogram.power_.data() + std::size_t(f) * kBins, edges, power.data() + std::size_t(f) * kBands);
    Finish(std::move(power), Bandwidth::AsHeard);
}

SoundFingerprint::SoundFingerprint(std::span<const float> samples, Bandwidth bandwidth, Change change) {
    if (samples.empty()) return;
    const auto edges = ScaledEdges(change.pitch);
    std::vector<float> power(std::size_t(FramesOf(samples.size(), change.tempo)) * kBands);
    frames_ = EachFrame(samples, change.tempo,
                        [&](int f, const float* bins) { BandPowers(bins, edges, power.data() + std::size_t(f) * kBands); });
    Finish(std::move(power), bandwidth);
}

void SoundFingerprint::Finish(std::vector<float> power, Bandwidth bandwidth) {
    const std::size_t cells = power.size();
    const int narrowBands = NarrowBands();
    double total = 0, above = 0;
    for (std::size_t cell = 0; cell < cells; ++cell) {
        total += power[cell];
        if (int(cell % kBands) >= narrowBands) above += power[cell];
    }
    const bool narrow = above <= kNarrowShare * total;
    // Through 8 kHz sampling the bands under 4 kHz change only when the
    // loudest of all lay above them, as each is measured against the loudest.
    const auto loudest = std::size_t(std::max_element(power.begin(), power.end()) - power.begin());
    if (bandwidth == Bandwidth::AsHeardAndNarrowed && !narrow && int(loudest % kBands) >= narrowBands) {
        auto narrowed = std::unique_ptr<SoundFingerprint>(new SoundFingerprint);
        narrowed->frames_ = frames_;
        narrowed->Measure(power, true);
        narrowed_ = std::move(narrowed);
    }
    Measure(std::move(power), narrow);
}

void SoundFingerprint::Measure(std::vector<float> power, bool narrow) {
    narrow_ = narrow;
    const int kept = narrow ? NarrowBands() : kBands;
    const std::size_t cells = power.size();
    for (std::size_t cell = 0; cell < cells; ++cell)
        if (int(cell % kBands) >= kept) power[cell] = 0;
    power_ = std::move(power);

    std::vector<float> decibels(cells);
    std::transform(power_.begin(), power_.end(), decibels.begin(),
                   [](float energy) { return float(10.0 * std::log10(double(energy) + 1e-10)); });
    const float loudest = *std::max_element(decibels.begin(), decibels.end());

    values_.resize(cells);
    std::vector<float> band(static_cast<std::size_t>(frames_));
    for (int b = 0; b < kept; ++b) {
        for (int f = 0; f < frames_; ++f) band[f] = decibels[std::size_t(f) * kBands + b];
        const auto nth = band.begin() + std::ptrdiff_t(kBackgroundPercentile * double(frames_ - 1));
        std::nth_element(band.begin(), nth, band.end());
        const float background = std::max(*nth, loudest - float(kRangeDb)) + float(kAboveBackgroundDb);
        const float backgroundPower = std::pow(10.0F, background / 10.0F);
        for (int f = 0; f < frames_; ++f) {
            float& power = power_[std::size_t(f) * kBands + b];
            power = std::max(0.0F, power - backgroundPower);
        }
        double sum = 0, squares = 0;
        for (int f = 0; f < frames_; ++f) {
            float& value = values_[std::size_t(f) * kBands + b];
            value = std::clamp(decibels[std::size_t(f) * kBands + b] - background, 0.0F, float(kCapDb));
            sum += value;
            squares += double(value) * value;
        }
        // The correlation does not see a band's constant, and centred bands keep
        // the FFT sums small and exact enough in single precision.
        const double mean = sum / frames_;
        for (int f = 0; f < frames_; ++f) values_[std::size_t(f) * kBands + b] -= float(mean);
        if (squares / frames_ - mean * mean >= kQuietBandDb * kQuietBandDb) bands_ |= 1U << b;
    }
    std::array<int, kBands> loudestIn{};
    for (int f = 0; f < frames_; ++f) {
        const float* frame = decibels.data() + std::size_t(f) * kBands;
        ++loudestIn[std::size_t(std::max_element(frame, frame + kBands) - frame)];
    }
    const auto peak = std::max_element(loudestIn.begin(), loudestIn.end()) - loudestIn.begin();
    const int around = std::accumulate(loudestIn.begin() + std::max<std::ptrdiff_t>(0, peak - 1),
                                       loudestIn.begin() + std::min<std::ptrdiff_t>(kBands, peak + 2), 0);
    // A song sung in a narrow band most of the time still changes there.
    if (around > kToneFrames * frames_ && !(bands_ >> peak & 1U)) bands_ = 0;
}

int SoundFingerprint::FramesOf(std::size_t samples, double tempo) {
    if (samples == 0) return 0;
    return samples <= std::size_t(kFrameSize) ? 1 : 1 + int(double(samples - kFrameSize) * tempo / kHop);
}

std::size_t SoundFingerprint::ComparisonSize(int referenceFrames, int soundFrames) {
    return Fft::NextPowerOfTwo(std::size_t(std::max(1, referenceFrames + soundFrames - 1)));
}

void SoundFingerprint::PrepareFor(const Fft& fft) const {
    BandSpectra(fft);
    if (narrowed_) narrowed_->PrepareFor(fft);
}

void SoundFingerprint::Freeze() const {
    frozen_ = true;
    if (narrowed_) narrowed_->Freeze();
}

std::shared_ptr<const SoundFingerprint::Spectra> SoundFingerprint::BandSpectra(const Fft& fft) const {
    std::lock_guard lock(spectraMutex_);
    if (const auto found = spectra_.find(fft.Size()); found != spectra_.end()) return found->second;
    const std::size_t n = fft.Size(), half = n / 2 + 1;
    auto spectra = std::make_shared<Spectra>(half * kBands);
    std::vector<Fft::Complex> column(n);
    for (int b = 0; b < kBands; ++b) {
        std::fill(column.begin(), column.end(), Fft::Complex());
        for (int f = 0; f < frames_; ++f) column[f] = Fft::Complex(Frame(f)[b], 0.0F);
        fft.Forward(column);
        std::copy_n(column.begin(), half, spectra->begin() + std::ptrdiff_t(half * b));
    }
    if (!frozen_) spectra_[n] = spectra;
    return spectra;
}

SoundFingerprint::Comparison SoundFingerprint::Compare(const SoundFingerprint& reference, const SoundFingerprint& sound,
                                                       const Fft& fft) {
    const int r = reference.frames_, u = sound.frames_;
    const uint32_t bands = sound.bands_;
    const int bandCount = std::popcount(bands);
    if (r == 0 || u == 0 || bandCount < kMinBands) return {};
    const std::size_t n = fft.Size(), half = n / 2 + 1;
    if (n < ComparisonSize(r, u)) throw std::invalid_argument("FFT too short for this comparison");

    // Cross-correlation of every band pair at every shift at once: the sum over
    // bands of conj(R_b) * S_b, transformed back. Index s holds shift s (the
    // sound's frame t + s against the reference's frame t); negative shifts wrap.
    const auto refSpectra = reference.BandSpectra(fft);
    const auto soundSpectra = sound.BandSpectra(fft);
    std::vector<Fft::Complex> cross(n);
    for (int b = 0; b < kBands; ++b) {
        if (!(bands >> b & 1U)) continue;
        const Fft::Complex* x = refSpectra->data() + half * b;
        const Fft::Complex* y = soundSpectra->data() + half * b;
        for (std::size_t k = 0; k < half; ++k) {
            // conj(x) * y, written out (the library product checks for NaN)
            cross[k] += Fft::Complex(x[k].real() * y[k].real() + x[k].imag() * y[k].imag(),
                                     x[k].real() * y[k].imag() - x[k].imag() * y[k].real());
        }
    }
    for (std::size_t k = 1; k < n / 2; ++k) cross[n - k] = std::conj(cross[k]);
    fft.Inverse(cross);

    return Best(reference, sound, -(r - MinOverlap(r, u)), u - MinOverlap(r, u),
                [&](int shift) { return double(cross[std::size_t((shift + long(n)) % long(n))].real()); });
}

SoundFingerprint::Comparison SoundFingerprint::CompareNear(const SoundFingerprint& reference, const SoundFingerprint& sound,
                                                           int around, int reach) {
    const int r = reference.frames_, u = sound.frames_;
    const uint32_t bands = sound.bands_;
    if (r == 0 || u == 0 || std::popcount(bands) < kMinBands) return {};
    std::array<int, kBands> used{};
    int count = 0;
    for (int b = 0; b < kBands; ++b)
        if (bands >> b & 1U) used[std::size_t(count++)] = b;
    const int first = std::max(around - reach, -(r - MinOverlap(r, u))), last = std::min(around + reach, u - MinOverlap(r, u));
    return Best(reference, sound, first, last, [&](int shift) {
        double sum = 0;
        for (int t = std::max(0, -shift); t < std::min(r, u - shift); ++t) {
            const float* x = reference.Frame(t);
            const float* y = sound.Frame(t + shift);
            float frame = 0;
            for (int i = 0; i < count; ++i) frame += x[used[std::size_t(i)]] * y[used[std::size_t(i)]];
            sum += frame;
        }
        return sum;
    });
}

int SoundFingerprint::MinOverlap(int referenceFrames, int soundFrames) {
    return std::min(std::min(referenceFrames, soundFrames),
                    std::max(1, int(std::lround(kMinOverlapSeconds * kSampleRate / kHop))));
}

template <typename Cross>
SoundFingerprint::Comparison SoundFingerprint::Best(const SoundFingerprint& reference, const SoundFingerprint& sound,
                                                    int firstShift, int lastShift, Cross cross) {
    const int r = reference.frames_, u = sound.frames_;
    const uint32_t bands = sound.bands_;
    const int bandCount = std::popcount(bands);
    thread_local std::vector<double> refSums, refSquares, soundSums, soundSquares;
    PrefixSums(reference, bands, refSums, refSquares);
    PrefixSums(sound, bands, soundSums, soundSquares);
    const int shorter = std::min(r, u);
    Comparison best;
    for (int shift = firstShift; shift <= lastShift; ++shift) {
        const int a0 = std::max(0, -shift), a1 = std::min(r, u - shift);
        const int length = a1 - a0;
        const double count = double(length) * bandCount;
        const double sa = refSums[a1] - refSums[a0];
        const double saa = refSquares[a1] - refSquares[a0];
        const double sb = soundSums[a1 + shift] - soundSums[a0 + shift];
        const double sbb = soundSquares[a1 + shift] - soundSquares[a0 + shift];
        const double va = saa - sa * sa / count, vb = sbb - sb * sb / count;
        // A stretch with (almost) no change in it, such as silence, tells nothing.
        if (va < 0.05 * count || vb < 0.05 * count) continue;
        const double covariance = cross(shift) - sa * sb / count;
        const double similarity = covariance / std::sqrt(va * vb) * std::sqrt(double(length) / shorter);
        if (similarity > best.similarity) best = {similarity, shift};
    }
    return best;
}

std::vector<double> SoundFingerprint::Explained(std::span<const SoundFingerprint* const> references,
                                                std::span<const int> shifts, const SoundFingerprint& sound) {
    const std::size_t k = references.size();
    const auto u = std::size_t(sound.frames_);
    std::vector<double> explained(k, 0.0);
    double total = 0;
    for (int b = 0; b < kBands; ++b)
        if (sound.bands_ >> b & 1U)
            for (std::size_t t = 0; t < u; ++t) total += sound.power_[t * kBands + std::size_t(b)];
    if (k == 0 || total <= 0) return explained;

    // One band at a time: the sound over time, and each reference as it lies
    // under it; a reference with nothing in the band takes no part there.
    std::vector<float> heard(u), laid(k * u);
    std::vector<double> gram(k * k), toward(k), gains(k), sums(k);
    std::vector<std::size_t> active;
    // Several running sums, so that the additions need not wait for each other.
    const auto dot = [u](const float* x, const float* y) {
        std::array<double, 8> partial{};
        std::size_t t = 0;
        for (; t + partial.size() <= u; t += partial.size())
            for (std::size_t l = 0; l < partial.size(); ++l) partial[l] += double(x[t + l]) * y[t + l];
        for (; t < u; ++t) partial[0] += double(x[t]) * y[t];
        return std::accumulate(partial.begin(), partial.end(), 0.0);
    };
    for (int b = 0; b < kBands; ++b) {
        if (!(sound.bands_ >> b & 1U)) continue;
        for (std::size_t t = 0; t < u; ++t) heard[t] = sound.power_[t * kBands + std::size_t(b)];
        active.clear();
        for (std::size_t i = 0; i < k; ++i) {
            const auto& reference = *references[i];
            float* row = &laid[active.size() * u];
            std::fill(row, row + u, 0.0F);
            double sum = 0;
            for (int t = std::max(0, shifts[i]); t < std::min(sound.frames_, reference.frames_ + shifts[i]); ++t)
                sum += row[t] = reference.power_[std::size_t(t - shifts[i]) * kBands + std::size_t(b)];
            if (sum <= 0) continue;
            sums[active.size()] = sum;
            active.push_back(i);
        }
        const std::size_t m = active.size();
        for (std::size_t i = 0; i < m; ++i) {
            toward[i] = dot(&laid[i * u], heard.data());
            for (std::size_t j = 0; j <= i; ++j) gram[i * m + j] = gram[j * m + i] = dot(&laid[i * u], &laid[j * u]);
        }
        // Non-negative least squares by coordinate descent: few unknowns, and it
        // settles in a few dozen rounds at most.
        std::fill_n(gains.begin(), m, 0.0);
        for (int round = 0; round < 100; ++round) {
            double moved = 0;
            for (std::size_t i = 0; i < m; ++i) {
                double rest = toward[i];
                for (std::size_t j = 0; j < m; ++j)
                    if (j != i) rest -= gram[i * m + j] * gains[j];
                const double gain = std::max(0.0, rest / gram[i * m + i]);
                moved = std::max(moved, std::abs(gain - gains[i]) * sums[i]);
                gains[i] = gain;
            }
            if (moved <= 1e-6 * total) break;
        }
        for (std::size_t i = 0; i < m; ++i) explained[active[i]] += gains[i] * sums[i] / total;
    }
    return explained;
}

}  // namespace recognition_service
