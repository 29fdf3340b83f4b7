#pragma once

// Clips the recognition service was not built from, made from the catalogue's
// songs: a second bird behind the first, white noise, a narrow band, and sounds
// that hold no bird. Samples are 16 kHz mono, as the app's recorder records;
// SongClip::Aac encodes them as a recorder slot does.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace accuracy_clips {

inline constexpr int kSampleRate = 16000;

inline double Rms(const std::vector<float>& sound) {
    double sum = 0;
    for (float v : sound) sum += double(v) * v;
    return sound.empty() ? 0.0 : std::sqrt(sum / double(sound.size()));
}

inline std::vector<float> Floats(const std::vector<int16_t>& samples) {
    std::vector<float> sound(samples.size());
    std::transform(samples.begin(), samples.end(), sound.begin(), [](int16_t v) { return float(v) / 32768.0F; });
    return sound;
}

// Peak at about -3 dB, as a recording level meter would keep it.
inline std::vector<int16_t> Samples(const std::vector<float>& sound) {
    float peak = 0;
    for (float v : sound) peak = std::max(peak, std::abs(v));
    const float gain = peak > 0 ? 0.7F / peak : 0.0F;
    std::vector<int16_t> samples(sound.size());
    std::transform(sound.begin(), sound.end(), samples.begin(),
                   [gain](float v) { return int16_t(std::lround(std::clamp(v * gain, -1.0F, 1.0F) * 32767.0F)); });
    return samples;
}

// `behind` added `decibels` under `front` (by their loudness over the clip).
inline std::vector<int16_t> Mix(const std::vector<int16_t>& front, const std::vector<int16_t>& behind, double decibels) {
    auto a = Floats(front);
    const auto b = Floats(behind);
    const double gain = Rms(a) / std::max(Rms(b), 1e-9) * std::pow(10.0, -decibels / 20.0);
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) a[i] += float(gain * b[i]);
    return Samples(a);
}

inline std::vector<float> WhiteNoise(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> normal(0.0F, 0.1F);
    std::vector<float> noise(count);
    for (float& v : noise) v = normal(random);
    return noise;
}

// White noise as loud as the song (`snrDecibels` 0) or quieter.
inline std::vector<int16_t> WithNoise(const std::vector<int16_t>& song, double snrDecibels, unsigned seed) {
    auto a = Floats(song);
    const auto noise = WhiteNoise(a.size(), seed);
    const double gain = Rms(a) / Rms(noise) * std::pow(10.0, -snrDecibels / 20.0);
    for (std::size_t i = 0; i < a.size(); ++i) a[i] += float(gain * noise[i]);
    return Samples(a);
}

// The sound as it comes through 8 kHz sampling: nothing above 4 kHz.
inline std::vector<int16_t> BandLimited(const std::vector<int16_t>& song, double cutoffHz = 3800.0) {
    constexpr int kTaps = 127;
    std::vector<double> taps(kTaps);
    const double fc = cutoffHz / kSampleRate;
    double total = 0;
    for (int i = 0; i < kTaps; ++i) {
        const int n = i - kTaps / 2;
        const double sinc = n == 0 ? 2 * fc : std::sin(2 * std::numbers::pi * fc * n) / (std::numbers::pi * n);
        const double window = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * i / (kTaps - 1)) +
                              0.08 * std::cos(4 * std::numbers::pi * i / (kTaps - 1));
        taps[i] = sinc * window;
        total += taps[i];
    }
    const auto a = Floats(song);
    std::vector<float> out(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        double sum = 0;
        for (int k = 0; k < kTaps; ++k) {
            const long at = long(i) + k - kTaps / 2;
            if (at >= 0 && at < long(a.size())) sum += taps[k] * a[std::size_t(at)];
        }
        out[i] = float(sum / total);
    }
    return Samples(out);
}

inline std::vector<int16_t> Tone(double seconds, double hz) {
    std::vector<float> tone(std::size_t(seconds * kSampleRate));
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = float(std::sin(2 * std::numbers::pi * hz * double(i) / kSampleRate));
    return Samples(tone);
}

inline std::vector<int16_t> Noise(double seconds, unsigned seed) {
    return Samples(WhiteNoise(std::size_t(seconds * kSampleRate), seed));
}

}  // namespace accuracy_clips
