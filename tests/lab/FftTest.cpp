// The laboratory's FFT against a direct DFT, and the Complex arithmetic against std::complex.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "lab/Complex.h"
#include "lab/FFT.h"
#include "platform/Log.h"

namespace {

// The forward transform as the FFT scales it: X[k] = 1/N sum x[n] e^(-2 pi i k n / N).
std::vector<std::complex<double>> DirectDft(const std::vector<Complex>& x) {
    const size_t n = x.size();
    std::vector<std::complex<double>> out(n);
    for (size_t k = 0; k < n; ++k) {
        std::complex<double> sum = 0;
        for (size_t j = 0; j < n; ++j) {
            // Whole turns drop out of the exponent, so k * j is reduced modulo n before it becomes
            // an angle. For n = 4096 and k = j = 4095 the product 16769025 leaves 1, and the small
            // angle keeps rounding out of the reference.
            const double angle = -2 * std::numbers::pi * double((k * j) % n) / double(n);
            sum += std::complex<double>(x[j].real, x[j].img) * std::polar(1.0, angle);
        }
        out[k] = sum / double(n);
    }
    return out;
}

}  // namespace

TEST(FFT, MatchesADirectDftOnRandomInputOfEveryPowerOfTwoUpTo4096) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(-1, 1);
    for (size_t n = 1; n <= 4096; n *= 2) {
        std::vector<Complex> x(n);
        for (auto& v : x) v = {u(rng), u(rng)};
        // The reference has to be taken first, because CalculateFFT overwrites x with the
        // spectrum.
        const auto want = DirectDft(x);
        // For n = 1 this is empty, so only x itself is compared at that size.
        std::vector<float> result(n / 2);
        FFT::CalculateFFT(x, result, false);
        double largest = 0;
        for (const auto& w : want) largest = std::max(largest, std::abs(w));
        double worst = 0;
        for (size_t k = 0; k < n; ++k)
            worst = std::max(worst, std::abs(std::complex<double>(x[k].real, x[k].img) - want[k]));
        // The bound follows the largest bin: dividing by N makes the bins of random input shrink
        // as n grows, so a fixed bound would become laxer with size.
        EXPECT_LT(worst, 1e-9 * largest) << "size " << n;
        // These magnitudes are stored as float, with about seven digits, hence 1e-6 here against
        // 1e-9 for the doubles in x.
        for (size_t k = 0; k < n / 2; ++k) EXPECT_NEAR(result[k], std::abs(want[k]), 1e-6 * largest) << n;
    }
}

// The forward pass has already divided by N, so the reverse pass must not divide again if the
// round trip is to return the input.
TEST(FFT, ReverseUndoesTheForwardTransformAndSignsItsMagnitudes) {
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<Complex> x(512), original;
    // With no imaginary part, the magnitude with the sign of the real part is the sample itself,
    // which the last loop relies on.
    for (auto& v : x) v = {u(rng), 0};
    original = x;
    std::vector<float> result(256);
    FFT::CalculateFFT(x, result, false);
    // Works on the spectrum the call before left in x, and replaces the forward magnitudes in
    // result.
    FFT::CalculateFFT(x, result, true);
    for (size_t i = 0; i < x.size(); ++i) {
        EXPECT_NEAR(x[i].real, original[i].real, 1e-12);
        EXPECT_NEAR(x[i].img, 0, 1e-12);
    }
    // Magnitudes carry the sign of the real part after a reverse transform.
    for (size_t i = 0; i < 256; ++i) EXPECT_NEAR(result[i], original[i].real, 1e-6);
}

TEST(FFT, HalfAConstantPaddedWithZerosGivesHalfTheConstantInBinZero) {
    std::vector<Complex> x(2048);
    // Bin 0 is the sum over N: 1024 * 0.6 / 2048 = 0.3. The zeros add nothing to the sum but count
    // in N.
    for (int i = 0; i < 1024; ++i) x[size_t(i)] = {0.6, 0};
    std::vector<float> result(1024);
    FFT::CalculateFFT(x, result, false);
    EXPECT_NEAR(result[0], 0.3f, 1e-7);
}

// The largest power of two within six entries is 4, so x[0] to x[3] are transformed, while the
// number of magnitudes follows the array's own length: 6 / 2 = 3.
TEST(FFT, OnlyThePowerOfTwoPrefixIsTransformedAndHalfTheLengthIsWritten) {
    std::vector<Complex> x = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}};
    // A forward magnitude is not negative, so -1 marks a slot that was not written.
    std::vector<float> result(4, -1.f);
    FFT::CalculateFFT(x, result, false);
    // The first four: DFT of 1 2 3 4 over 4 = (2.5, -0.5+0.5i, -0.5, -0.5-0.5i).
    EXPECT_NEAR(x[0].real, 2.5, 1e-12);
    // Bin 1 by hand: (1 - 2i - 3 + 4i) / 4 = -0.5 + 0.5i.
    EXPECT_NEAR(x[1].real, -0.5, 1e-12);
    EXPECT_NEAR(x[1].img, 0.5, 1e-12);
    EXPECT_NEAR(x[2].real, -0.5, 1e-12);
    EXPECT_EQ(x[4], Complex(5, 0));
    EXPECT_EQ(x[5], Complex(6, 0));
    EXPECT_NEAR(result[2], 0.5f, 1e-7);
    EXPECT_EQ(result[3], -1.f) << "three values for six entries";
}

TEST(FFT, ATooShortResultIsRefusedWithAnErrorLine) {
    // Eight entries call for 4 magnitudes and the result has room for 2. The mean of eight ones is
    // 1, which bin 0 must still show after the refusal.
    std::vector<Complex> x(8, Complex(1, 0));
    std::vector<float> result(2, -1.f);
    LogCapture log;
    FFT::CalculateFFT(x, result, false);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_EQ(result[0], -1.f);
    EXPECT_NEAR(x[0].real, 1, 1e-12) << "the array is still transformed";
}

TEST(FFT, ConversionsToAndFromRealArrays) {
    const std::vector<double> d = {1.5, -2};
    const auto c = FFT::Double2Complex(d);
    EXPECT_EQ(c[1], Complex(-2, 0));
    // Longer than the input on purpose: entries past the end of f must keep their 9, 9.
    std::vector<Complex> filled(3, Complex(9, 9));
    const std::vector<float> f = {0.25f, -1.f};
    FFT::Float2Complex(f, filled);
    EXPECT_EQ(filled[0], Complex(0.25, 0));
    EXPECT_EQ(filled[2], Complex(9, 9));
    const std::vector<Complex> values = {{-3, 4}, {0, 2}, {3, -4}};
    EXPECT_EQ(FFT::Complex2Double(values, false), (std::vector<double>{5, 2, 5}));
    // The signed form takes the sign of the real part, and a real part of zero gives zero: (0, 2)
    // yields 0 although its magnitude is 2.
    EXPECT_EQ(FFT::Complex2Double(values, true), (std::vector<double>{-5, 0, 5}));
    EXPECT_EQ(FFT::Complex2Float(values, true), (std::vector<float>{-5, 0, 5}));
}

TEST(Complex, DivisionByAComplexAndByAReal) {
    const Complex a = Complex(1, 0) / Complex(0, 2);
    EXPECT_DOUBLE_EQ(a.real, 0);
    EXPECT_DOUBLE_EQ(a.img, -0.5);
    const Complex b = 1.0 / Complex(0, 2);
    EXPECT_DOUBLE_EQ(b.real, 0);
    EXPECT_DOUBLE_EQ(b.img, -0.5);
    EXPECT_EQ(Complex(3, 6) / 3.0, Complex(1, 2));
    EXPECT_EQ(2.0 - Complex(1, 1), Complex(1, -1));
    EXPECT_EQ(Complex(1, 1) - 2.0, Complex(-1, 1));
    EXPECT_EQ(-Complex(1, -2), Complex(-1, 2));
    EXPECT_EQ(Complex(1, 2) * Complex(3, 4), Complex(-5, 10));
    EXPECT_EQ(Complex(3, 4).conjugate(), Complex(3, -4));
    EXPECT_DOUBLE_EQ(Complex(3, 4).magnitude(), 5);
    EXPECT_DOUBLE_EQ(Complex(3, 4).sqrMagnitude(), 25);
    // The angle comes first, then the length. pi / 2 is not exact in a double, hence a tolerance.
    EXPECT_NEAR(Complex::FromAngle(std::numbers::pi / 2, 2).img, 2, 1e-15);
    EXPECT_EQ(glm::vec3(Complex(1.5, -2)), glm::vec3(1.5f, -2.f, 0.f));
    EXPECT_EQ(Complex::FromVector(glm::vec4(1, 2, 3, 4)), Complex(1, 2));
}

TEST(Complex, ElementaryFunctionsAgreeWithTheStandardLibraryOnThePrincipalBranches) {
    using F = Complex (*)(Complex);
    using S = std::complex<double> (*)(const std::complex<double>&);
    // Pairs each function with its std counterpart. The std functions are overloaded templates, so
    // captureless lambdas, which convert to plain function pointers, stand in for them.
    struct Case {
        const char* name;
        F ours;
        S standard;
    };
    const Case cases[] = {
        {"Sin", Complex::Sin, [](const std::complex<double>& z) { return std::sin(z); }},
        {"Cos", Complex::Cos, [](const std::complex<double>& z) { return std::cos(z); }},
        {"Sinh", Complex::Sinh, [](const std::complex<double>& z) { return std::sinh(z); }},
        {"Cosh", Complex::Cosh, [](const std::complex<double>& z) { return std::cosh(z); }},
        {"Tan", Complex::Tan, [](const std::complex<double>& z) { return std::tan(z); }},
        {"Exp", Complex::Exp, [](const std::complex<double>& z) { return std::exp(z); }},
        {"Log", Complex::Log, [](const std::complex<double>& z) { return std::log(z); }},
        {"sqrt", Complex::sqrt, [](const std::complex<double>& z) { return std::sqrt(z); }},
        {"ASin", Complex::ASin, [](const std::complex<double>& z) { return std::asin(z); }},
        {"ACos", Complex::ACos, [](const std::complex<double>& z) { return std::acos(z); }},
        {"ATan", Complex::ATan, [](const std::complex<double>& z) { return std::atan(z); }},
    };
    // One point at least in each quadrant and none on an axis. The branch cuts of these functions
    // lie on the axes, so no result hangs on which side of a cut is chosen.
    const Complex points[] = {{0.3, 0.4}, {-0.7, 0.2}, {0.5, -0.9}, {-0.2, -0.3}, {1.5, 0.5}};
    for (const Case& c : cases)
        for (const Complex& p : points) {
            const Complex got = c.ours(p);
            const std::complex<double> want = c.standard({p.real, p.img});
            EXPECT_NEAR(got.real, want.real(), 1e-12) << c.name << " at " << p.real << "," << p.img;
            EXPECT_NEAR(got.img, want.imag(), 1e-12) << c.name << " at " << p.real << "," << p.img;
        }
    EXPECT_NEAR(Complex::arcosh(2), std::acosh(2.0), 1e-15);
    EXPECT_NEAR(Complex::artanh(0.5), std::atanh(0.5), 1e-15);
    // On the imaginary axis beyond +-i the real part of ATan is +-pi/2.
    EXPECT_NEAR(Complex::ATan({0, 2}).real, std::numbers::pi / 2, 1e-15);
    // Below i the result is purely imaginary, i artanh(0.5), and the real part must be exactly
    // zero, not merely small.
    EXPECT_EQ(Complex::ATan({0, 0.5}).real, 0);
}
