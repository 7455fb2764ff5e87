/*
 * Transforms Complex arrays in place and converts between them and real arrays. CalculateFFT
 * reorders the power-of-two prefix, combines it in stages of doubling span, scales the forward
 * result, and only then writes magnitudes, so a result span that is too short does not stop the
 * transform. In the reverse direction a magnitude carries the sign of its real part, which makes a
 * purely imaginary value come out as 0.
 */
#include "lab/FFT.h"

#include <cmath>
#include <string>

#include "platform/Log.h"

namespace {
double Sign(double v) {
    return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0);
}
}  // namespace

void FFT::CalculateFFT(std::span<Complex> samples, std::span<float> result, bool reverse) {
    const size_t n = samples.size();
    // m = floor(log2(n)) in integers: the floating-point logarithm can fall just short of a whole power.
    int m = 0;
    while ((size_t(1) << (m + 1)) <= n) ++m;
    const size_t b = n == 0 ? 0 : size_t(1) << m;

    // Bit-reversal permutation of the prefix.
    for (size_t i = 1, j = 0; i < b; ++i) {
        // Adds 1 to j with the carry running from the top bit down, so j stays the bit reversal of
        // i: for b = 8 it goes 4, 2, 6, 1, 5, 3, 7.
        size_t bit = b >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        // Swapping only when i < j exchanges each pair once; without the test the second visit
        // would undo the first.
        if (i < j) std::swap(samples[i], samples[j]);
    }

    // Butterflies. The stage rotation starts at -1 (half-span 1) and is halved in angle for each
    // following stage; the twiddle of offset k is the rotation to the power k.
    Complex rotation(-1, 0);
    for (size_t half = 1; half < b; half <<= 1) {
        Complex w(1, 0);
        for (size_t k = 0; k < half; ++k) {
            for (size_t h = k; h < b; h += 2 * half) {
                // t must be taken before either entry is overwritten, and the difference stored
                // before samples[h] changes.
                const Complex t = w * samples[h + half];
                samples[h + half] = samples[h] - t;
                samples[h] = samples[h] + t;
            }
            w = w * rotation;
        }
        // Half-angle formulas give the next stage's rotation, both parts from the old cosine:
        // forward, (-1, 0) becomes (0, -1), then about (0.707, -0.707). The sign of the sine sets
        // the direction of the transform.
        const double c = rotation.real;
        rotation.img = std::sqrt((1 - c) / 2) * (reverse ? 1 : -1);
        rotation.real = std::sqrt((1 + c) / 2);
    }

    if (!reverse && b > 0) {
        const double scale = 1.0 / double(b);
        for (size_t i = 0; i < b; ++i) samples[i] *= scale;
    }

    // Half of the whole length is always less than b when n > 0, so only transformed entries are
    // read: 6 entries give b = 4 and 3 magnitudes.
    const size_t outCount = n / 2;
    if (result.size() < outCount) {
        Log::Error("FFT: result holds " + std::to_string(result.size()) + " values, " +
                   std::to_string(outCount) + " needed");
        return;
    }
    for (size_t i = 0; i < outCount; ++i) {
        const double mag = samples[i].magnitude();
        result[i] = float(reverse ? mag * Sign(samples[i].real) : mag);
    }
}

std::vector<Complex> FFT::Double2Complex(std::span<const double> aData) {
    std::vector<Complex> out(aData.size());
    for (size_t i = 0; i < aData.size(); ++i) out[i] = {aData[i], 0};
    return out;
}

void FFT::Float2Complex(std::span<const float> input, std::span<Complex> result) {
    // The shorter span sets the count; entries of the result beyond it keep their old values.
    const size_t n = std::min(input.size(), result.size());
    for (size_t i = 0; i < n; ++i) result[i] = {double(input[i]), 0};
}

std::vector<double> FFT::Complex2Double(std::span<const Complex> aData, bool aReverse) {
    std::vector<double> out(aData.size());
    for (size_t i = 0; i < aData.size(); ++i)
        out[i] = aData[i].magnitude() * (aReverse ? Sign(aData[i].real) : 1.0);
    return out;
}

std::vector<float> FFT::Complex2Float(std::span<const Complex> aData, bool aReverse) {
    std::vector<float> out(aData.size());
    for (size_t i = 0; i < aData.size(); ++i)
        out[i] = float(aData[i].magnitude() * (aReverse ? Sign(aData[i].real) : 1.0));
    return out;
}
