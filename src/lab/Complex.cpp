/*
 * Evaluates the complex elementary functions from real ones, writing out the real and imaginary
 * parts in closed form. The inverse functions build on the real arcosh and artanh and on a
 * three-way sign, and ACos is derived from ASin.
 */
#include "lab/Complex.h"

#include <numbers>

namespace {
double Sign(double v) {
    return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0);
}
}  // namespace

Complex Complex::Sin(Complex a) {
    return {std::sin(a.real) * std::cosh(a.img), std::cos(a.real) * std::sinh(a.img)};
}
Complex Complex::Cos(Complex a) {
    return {std::cos(a.real) * std::cosh(a.img), -std::sin(a.real) * std::sinh(a.img)};
}
Complex Complex::Sinh(Complex a) {
    return {std::sinh(a.real) * std::cos(a.img), std::cosh(a.real) * std::sin(a.img)};
}
Complex Complex::Cosh(Complex a) {
    return {std::cosh(a.real) * std::cos(a.img), std::sinh(a.real) * std::sin(a.img)};
}
Complex Complex::Tan(Complex a) {
    // This common denominator reaches 0 only on the real axis, at the poles of the tangent.
    const double d = std::cos(2 * a.real) + std::cosh(2 * a.img);
    return {std::sin(2 * a.real) / d, std::sinh(2 * a.img) / d};
}
Complex Complex::Exp(Complex a) {
    const double e = std::exp(a.real);
    return {e * std::cos(a.img), e * std::sin(a.img)};
}
Complex Complex::Log(Complex a) {
    return {std::log(a.magnitude()), std::atan2(a.img, a.real)};
}
Complex Complex::sqrt(Complex a) {
    const double r = std::sqrt(a.magnitude());
    // Halving an angle between -pi and pi keeps the real part from going negative: (-4, 0) has
    // magnitude 4 and angle pi, so the root is (0, 2) up to rounding.
    const double half = a.angle() / 2;
    return {r * std::cos(half), r * std::sin(half)};
}
double Complex::arcosh(double d) {
    // Needs d >= 1; below that the result is NaN.
    return std::log(d + std::sqrt(d * d - 1));
}
double Complex::artanh(double d) {
    return 0.5 * std::log((1 + d) / (1 - d));
}

Complex Complex::ASin(Complex a) {
    const double r2 = a.real * a.real + a.img * a.img;
    const double q = std::sqrt(4 * a.img * a.img + (r2 - 1) * (r2 - 1));
    // For (0.5, 0), r2 is 0.25 and q is 0.75, so the real part is acos(0.5) / 2 = pi / 6.
    return {0.5 * Sign(a.real) * std::acos(q - r2), 0.5 * Sign(a.img) * arcosh(r2 + q)};
}
Complex Complex::ACos(Complex a) {
    const Complex s = ASin(a);
    return {std::numbers::pi / 2 - s.real, -s.img};
}
Complex Complex::ATan(Complex a) {
    constexpr double halfPi = std::numbers::pi / 2;
    const double r2 = a.real * a.real + a.img * a.img;
    double re;
    // A zero real part would divide by 0 below, so the imaginary axis gets its limits: 0 up to
    // magnitude 1, a quarter turn beyond.
    if (a.real != 0)
        re = 0.5 * (Sign(a.real) * halfPi + std::atan((r2 - 1) / (2 * a.real)));
    else if (std::abs(a.img) > 1)
        re = Sign(a.img) * halfPi;
    else
        re = 0;
    return {re, 0.5 * artanh(2 * a.img / (r2 + 1))};
}
