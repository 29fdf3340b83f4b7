#include "SoundFingerprint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace recognition_service {

namespace {

constexpr int kBins = SoundFingerprint::kFrameSize / 2 + 1;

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

std::vector<float> HannWindow() {
    std::vector<float> window(SoundFingerprint::kFrameSize);
    for (int i = 0; i < SoundFingerprint::kFrameSize; ++i)
        window[i] = float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / SoundFingerprint::kFrameSize));
    return window;
}

}  // namespace

SoundFingerprint::SoundFingerprint(std::span<const float> samples) {
    static const Fft fft(kFrameSize);
    static const auto edges = BandEdges();
    static const auto window = HannWindow();

    if (samples.empty()) {
        prefixSum_.assign(1, 0.0);
        prefixSquares_.assign(1, 0.0);
        return;
    }
    frames_ = samples.size() <= std::size_t(kFrameSize) ? 1 : 1 + int((samples.size() - kFrameSize) / kHop);
    std::vector<float> decibels(std::size_t(frames_) * kBands);
    std::vector<Fft::Complex> buffer(kFrameSize);
    for (int f = 0; f < frames_; ++f) {
        const std::size_t start = std::size_t(f) * kHop;
        for (int i = 0; i < kFrameSize; ++i) {
            const std::size_t at = start + std::size_t(i);
            buffer[i] = Fft::Complex(at < samples.size() ? samples[at] * window[i] : 0.0F, 0.0F);
        }
        fft.Forward(buffer);
        for (int b = 0; b < kBands; ++b) {
            double energy = 0;
            for (int k = edges[b]; k < edges[b + 1]; ++k) energy += std::norm(buffer[k]);
            decibels[std::size_t(f) * kBands + b] = float(10.0 * std::log10(energy + 1e-10));
        }
    }

    const float loudest = *std::max_element(decibels.begin(), decibels.end());
    const float floor = loudest - float(kRangeDb);
    double total = 0;
    for (float& value : decibels) {
        value = std::max(value - floor, 0.0F);
        total += value;
    }
    // The correlation does not see a constant, and a centred sound keeps the
    // FFT sums small and exact enough in single precision.
    const auto mean = float(total / double(decibels.size()));
    for (float& value : decibels) value -= mean;
    values_ = std::move(decibels);

    prefixSum_.assign(std::size_t(frames_) + 1, 0.0);
    prefixSquares_.assign(std::size_t(frames_) + 1, 0.0);
    for (int f = 0; f < frames_; ++f) {
        double sum = 0, squares = 0;
        for (int b = 0; b < kBands; ++b) {
            const double v = Frame(f)[b];
            sum += v;
            squares += v * v;
        }
        prefixSum_[f + 1] = prefixSum_[f] + sum;
        prefixSquares_[f + 1] = prefixSquares_[f] + squares;
    }
}

std::size_t SoundFingerprint::ComparisonSize(int referenceFrames, int soundFrames) {
    return Fft::NextPowerOfTwo(std::size_t(std::max(1, referenceFrames + soundFrames - 1)));
}

std::shared_ptr<const SoundFingerprint::Spectra> SoundFingerprint::BandSpectra(const Fft& fft) const {
    std::lock_guard lock(spectraMutex_);
    auto& entry = spectra_[fft.Size()];
    if (entry) return entry;
    const std::size_t n = fft.Size();
    auto spectra = std::make_shared<Spectra>(n * kBands);
    std::vector<Fft::Complex> column(n);
    for (int b = 0; b < kBands; ++b) {
        std::fill(column.begin(), column.end(), Fft::Complex());
        for (int f = 0; f < frames_; ++f) column[f] = Fft::Complex(Frame(f)[b], 0.0F);
        fft.Forward(column);
        std::copy(column.begin(), column.end(), spectra->begin() + std::ptrdiff_t(n * b));
    }
    entry = std::move(spectra);
    return entry;
}

double SoundFingerprint::Similarity(const SoundFingerprint& reference, const SoundFingerprint& sound, const Fft& fft) {
    const int r = reference.frames_, u = sound.frames_;
    if (r == 0 || u == 0) return 0.0;
    const std::size_t n = fft.Size();
    if (n < ComparisonSize(r, u)) throw std::invalid_argument("FFT too short for this comparison");

    // Cross-correlation of every band pair at every shift at once: the sum over
    // bands of conj(R_b) * S_b, transformed back. Index s holds shift s (the
    // sound's frame t + s against the reference's frame t); negative shifts wrap.
    const auto refSpectra = reference.BandSpectra(fft);
    const auto soundSpectra = sound.BandSpectra(fft);
    std::vector<Fft::Complex> cross(n);
    for (int b = 0; b < kBands; ++b) {
        const Fft::Complex* x = refSpectra->data() + n * b;
        const Fft::Complex* y = soundSpectra->data() + n * b;
        for (std::size_t k = 0; k < n; ++k) {
            // conj(x) * y, written out (the library product checks for NaN)
            cross[k] += Fft::Complex(x[k].real() * y[k].real() + x[k].imag() * y[k].imag(),
                                     x[k].real() * y[k].imag() - x[k].imag() * y[k].real());
        }
    }
    fft.Inverse(cross);

    const int shorter = std::min(r, u);
    const int minOverlap =
        std::min(shorter, std::max(1, int(std::lround(kMinOverlapSeconds * kSampleRate / kHop))));
    double best = 0.0;
    for (int shift = -(r - minOverlap); shift <= u - minOverlap; ++shift) {
        const int a0 = std::max(0, -shift), a1 = std::min(r, u - shift);
        const int length = a1 - a0;
        const double count = double(length) * kBands;
        const double sa = reference.prefixSum_[a1] - reference.prefixSum_[a0];
        const double saa = reference.prefixSquares_[a1] - reference.prefixSquares_[a0];
        const double sb = sound.prefixSum_[a1 + shift] - sound.prefixSum_[a0 + shift];
        const double sbb = sound.prefixSquares_[a1 + shift] - sound.prefixSquares_[a0 + shift];
        const double va = saa - sa * sa / count, vb = sbb - sb * sb / count;
        // A stretch with (almost) no change in it, such as silence, tells nothing.
        if (va < count || vb < count) continue;
        const double covariance = double(cross[std::size_t((shift + long(n)) % long(n))].real()) - sa * sb / count;
        const double correlation = covariance / std::sqrt(va * vb);
        best = std::max(best, correlation * std::sqrt(double(length) / shorter));
    }
    return best;
}

}  // namespace recognition_service
