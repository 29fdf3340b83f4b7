/*
 * Computes the transform iteratively: the input is put into bit-reversed order, then butterflies
 * merge blocks of doubling length until one spans the data. The constructor prepares both tables,
 * and Transform serves both directions, the inverse by conjugating the factors.
 */
#include "Fft.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace recognition_service {

Fft::Fft(std::size_t size) : size_(size) {
    if (size < 2 || (size & (size - 1)) != 0) throw std::invalid_argument("FFT size must be a power of two");
    twiddles_.resize(size / 2);
    for (std::size_t k = 0; k < size / 2; ++k) {
        const double angle = -2.0 * std::numbers::pi * double(k) / double(size);
        twiddles_[k] = Complex(float(std::cos(angle)), float(std::sin(angle)));
    }
    int bits = 0;
    while ((std::size_t{1} << bits) < size) ++bits;
    // Each index with its bits mirrored: for size 8, 1 (001) maps to 4 (100) and 3 (011) to 6
    // (110).
    reversed_.resize(size);
    for (std::size_t i = 0; i < size; ++i) {
        std::size_t r = 0;
        for (int b = 0; b < bits; ++b)
            if (i & (std::size_t{1} << b)) r |= std::size_t{1} << (bits - 1 - b);
        reversed_[i] = r;
    }
}

// Never below 2, the smallest size the constructor takes; 1000 gives 1024.
std::size_t Fft::NextPowerOfTwo(std::size_t atLeast) {
    std::size_t size = 2;
    while (size < atLeast) size *= 2;
    return size;
}

void Fft::Inverse(std::vector<Complex>& data) const {
    Transform(data, true);
    const float scale = 1.0F / float(size_);
    for (auto& value : data) value *= scale;
}

void Fft::Transform(std::vector<Complex>& data, bool inverse) const {
    if (data.size() != size_) throw std::invalid_argument("FFT input of the wrong size");
    // Swapping only when i is the smaller index handles each pair once; a second swap would undo
    // the first.
    for (std::size_t i = 0; i < size_; ++i)
        if (i < reversed_[i]) std::swap(data[i], data[reversed_[i]]);
    for (std::size_t half = 1; half < size_; half *= 2) {
        // Shorter blocks use every step-th factor of the one table: for size 8, step is 4, 2, then
        // 1.
        const std::size_t step = size_ / (2 * half);
        for (std::size_t start = 0; start < size_; start += 2 * half) {
            for (std::size_t k = 0; k < half; ++k) {
                Complex w = twiddles_[k * step];
                if (inverse) w = std::conj(w);
                const Complex x = data[start + k + half];
                // Written out: the library product checks for NaN on every call.
                const Complex odd(w.real() * x.real() - w.imag() * x.imag(), w.real() * x.imag() + w.imag() * x.real());
                // The difference is stored first, since the next line overwrites the value it
                // needs.
                data[start + k + half] = data[start + k] - odd;
                data[start + k] += odd;
            }
        }
    }
}

}  // namespace recognition_service
