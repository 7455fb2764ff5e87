// The laboratory's own fast Fourier transform: iterative radix-2 Cooley-Tukey over Complex values in
// double precision, in place, plus conversions between real arrays and Complex arrays. Stateless; any
// thread.
//
// Only the largest power-of-two prefix of the array takes part (6 entries: the first 4). The forward
// transform is scaled by 1 / b (b that power of two), so a constant c over the whole prefix gives c in bin
// 0; the reverse transform is not scaled. The magnitudes of the first N / 2 entries (N the whole array's
// length) go to `result`, which must hold at least that many values (fewer: an error line and nothing is
// written there; the array is still transformed).
#pragma once

#include <span>
#include <vector>

#include "lab/Complex.h"

struct FFT {
    static void CalculateFFT(std::span<Complex> samples, std::span<float> result, bool reverse);

    // Each value becomes (value, 0): a new array, or into `result` (as many as both hold).
    static std::vector<Complex> Double2Complex(std::span<const double> aData);
    static void Float2Complex(std::span<const float> input, std::span<Complex> result);
    // Magnitudes; with aReverse each one times the sign (-1, 0 or 1) of its real part.
    static std::vector<double> Complex2Double(std::span<const Complex> aData, bool aReverse);
    static std::vector<float> Complex2Float(std::span<const Complex> aData, bool aReverse);
};
