#pragma once

// Clips the recognition service was not built from, made from the catalogue's
// songs: a second bird behind the first, white noise, a narrow band, a song
// played faster or slower, at another tempo or pitch, in a room or through a
// small speaker, and sounds that hold no bird. Samples are 16 kHz mono, as the app's recorder records;
// SongClip::Aac encodes them as a recorder slot does.
#include <algorithm>
#include <cmath>
#include <complex>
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

// The song played `factor` times as fast (higher and quicker, as a recording
// played at another speed): windowed-sinc resampling, low-passed under the
// new Nyquist frequency when sped up. `factor` times fewer samples.
inline std::vector<int16_t> Speed(const std::vector<int16_t>& song, double factor) {
    constexpr int kHalfTaps = 16;
    const auto a = Floats(song);
    const double cut = std::min(1.0, 1.0 / factor);
    std::vector<float> out(std::size_t(double(a.size()) / factor));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double at = double(i) * factor;
        const long centre = long(std::floor(at));
        double sum = 0, weights = 0;
        // sin(pi cut x) and the window's cosine, turned one tap at a time.
        const double first = at - double(centre - kHalfTaps + 1);
        std::complex<double> sine = std::polar(1.0, std::numbers::pi * cut * first);
        std::complex<double> cosine = std::polar(1.0, std::numbers::pi * first / kHalfTaps);
        const auto sineStep = std::polar(1.0, -std::numbers::pi * cut), cosineStep = std::polar(1.0, -std::numbers::pi / kHalfTaps);
        for (long k = centre - kHalfTaps + 1; k <= centre + kHalfTaps; ++k, sine *= sineStep, cosine *= cosineStep) {
            const double x = at - double(k);
            const double sinc = std::abs(x) < 1e-9 ? 1.0 : sine.imag() / (std::numbers::pi * cut * x);
            const double w = sinc * (0.5 + 0.5 * cosine.real());
            weights += w;
            if (k >= 0 && k < long(a.size())) sum += w * a[std::size_t(k)];
        }
        out[i] = float(sum / weights);
    }
    return Samples(out);
}

// The song at `factor` times its tempo and its own pitch (overlap-add of
// 32 ms pieces, each taken where it best continues the last): `factor`
// times fewer samples.
inline std::vector<int16_t> Tempo(const std::vector<int16_t>& song, double factor) {
    constexpr int kPiece = 512, kHop = kPiece / 2, kSearch = 128;
    const auto a = Floats(song);
    const std::size_t length = std::size_t(double(a.size()) / factor);
    std::vector<float> out(length + kPiece, 0.0F), window(kPiece);
    for (int i = 0; i < kPiece; ++i) window[i] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / kPiece));
    const auto at = [&a](long i) { return i >= 0 && i < long(a.size()) ? a[std::size_t(i)] : 0.0F; };
    long previous = 0;  // where the last piece was taken
    for (std::size_t start = 0; start < length; start += kHop) {
        const long nominal = long(std::lround(double(start) * factor));
        long best = nominal;
        if (start > 0) {
            // The piece that best follows on from the last one's natural continuation.
            double bestScore = -1e300;
            for (long d = -kSearch; d <= kSearch; ++d) {
                double score = 0;
                for (int i = 0; i < kHop; i += 2) score += double(at(nominal + d + i)) * at(previous + kHop + i);
                if (score > bestScore) bestScore = score, best = nominal + d;
            }
        }
        for (int i = 0; i < kPiece; ++i) out[start + std::size_t(i)] += window[i] * at(best + i);
        previous = best;
    }
    out.resize(length);
    return Samples(out);
}

// The song at its own tempo, `factor` times as high.
inline std::vector<int16_t> Pitch(const std::vector<int16_t>& song, double factor) {
    auto shifted = Speed(Tempo(song, 1.0 / factor), factor);
    shifted.resize(song.size(), 0);
    return shifted;
}

// Played into a room: a Schroeder reverberator (four combs, two all-passes)
// that dies away by 60 dB in `seconds`, as loud as the sound that comes straight.
inline std::vector<int16_t> Reverberated(const std::vector<int16_t>& song, double seconds = 0.5) {
    const auto a = Floats(song);
    std::vector<float> wet(a.size(), 0.0F);
    for (const int delay : {557, 617, 491, 422}) {  // 26 to 39 ms
        const float feedback = float(std::pow(10.0, -3.0 * delay / (seconds * kSampleRate)));
        std::vector<float> line(a.size(), 0.0F);
        for (std::size_t i = 0; i < a.size(); ++i) {
            line[i] = a[i] + (i >= std::size_t(delay) ? feedback * line[i - delay] : 0.0F);
            wet[i] += line[i];
        }
    }
    for (const int delay : {113, 37}) {
        constexpr float kGain = 0.7F;
        std::vector<float> out(wet.size());
        for (std::size_t i = 0; i < wet.size(); ++i) {
            const bool back = i >= std::size_t(delay);
            out[i] = -kGain * wet[i] + (back ? wet[i - delay] + kGain * out[i - delay] : 0.0F);
        }
        wet = std::move(out);
    }
    const double gain = Rms(a) / std::max(Rms(wet), 1e-9);
    std::vector<float> out(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) out[i] = a[i] + float(gain) * wet[i];
    return Samples(out);
}

// Through a small speaker: next to nothing under `lowHz` or above `highHz`
// (two second-order Butterworth sections at each end).
inline std::vector<int16_t> SmallSpeaker(const std::vector<int16_t>& song, double lowHz = 300.0, double highHz = 6000.0) {
    auto a = Floats(song);
    const auto section = [&a](double hz, bool high) {
        const double w = 2 * std::numbers::pi * hz / kSampleRate, alpha = std::sin(w) / (2 * std::sqrt(0.5)), c = std::cos(w);
        const double b0 = high ? (1 + c) / 2 : (1 - c) / 2, b1 = high ? -(1 + c) : 1 - c, b2 = b0;
        const double a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (float& v : a) {
            const double y = (b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
            x2 = x1, x1 = v, y2 = y1, y1 = y;
            v = float(y);
        }
    };
    for (int i = 0; i < 2; ++i) section(lowHz, true), section(highHz, false);
    return Samples(a);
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
