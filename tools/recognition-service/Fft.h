#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace recognition_service {

// An in-place radix-2 FFT of one fixed power-of-two size, with its twiddle
// factors and bit-reversal order computed once.
class Fft {
public:
    using Complex = std::complex<float>;

    explicit Fft(std::size_t size);  // throws std::invalid_argument unless a power of two >= 2

    std::size_t Size() const { return size_; }
    void Forward(std::vector<Complex>& data) const { Transform(data, false); }
    // Scaled by 1/size, so Inverse(Forward(x)) gives x back.
    void Inverse(std::vector<Complex>& data) const;

    static std::size_t NextPowerOfTwo(std::size_t atLeast);

private:
    void Transform(std::vector<Complex>& data, bool inverse) const;

    std::size_t size_;
    std::vector<Complex> twiddles_;  // e^(-2 pi i k / size), k < size / 2
    std::vector<std::size_t> reversed_;
};

}  // namespace recognition_service
