// A complex number in double precision, the value the laboratory's FFT works on, with the arithmetic and
// the elementary functions of the analysis workbench. A plain value type: any thread.
//
// Division by a complex b is a * conj(b) / |b|^2 (so a division by 0 gives NaN parts, as the arithmetic
// would); the inverse functions follow their closed forms (ASin, ACos, ATan below), which are exact on the
// principal branches away from the branch cuts.
#pragma once

#include <cmath>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

struct Complex {
    double real = 0;
    double img = 0;

    constexpr Complex() = default;
    constexpr Complex(double aReal, double aImg) : real(aReal), img(aImg) {}

    static Complex FromAngle(double aAngle, double aMagnitude) {
        return {aMagnitude * std::cos(aAngle), aMagnitude * std::sin(aAngle)};
    }

    constexpr Complex conjugate() const { return {real, -img}; }
    double magnitude() const { return std::sqrt(real * real + img * img); }
    constexpr double sqrMagnitude() const { return real * real + img * img; }
    double angle() const { return std::atan2(img, real); }

    // Single-precision views; the two parts can be set through them.
    float fReal() const { return float(real); }
    void SetFReal(float v) { real = v; }
    float fImg() const { return float(img); }
    void SetFImg(float v) { img = v; }
    float fMagnitude() const { return float(magnitude()); }
    float fSqrMagnitude() const { return float(sqrMagnitude()); }
    float fAngle() const { return float(angle()); }

    // Conversions to and from float vectors: (re, im), (re, im, 0), (re, im, 0, 0); from a vector, (x, y).
    explicit operator glm::vec2() const { return {float(real), float(img)}; }
    explicit operator glm::vec3() const { return {float(real), float(img), 0.f}; }
    explicit operator glm::vec4() const { return {float(real), float(img), 0.f, 0.f}; }
    static constexpr Complex FromVector(glm::vec2 v) { return {v.x, v.y}; }
    static constexpr Complex FromVector(glm::vec3 v) { return {v.x, v.y}; }
    static constexpr Complex FromVector(glm::vec4 v) { return {v.x, v.y}; }

    static Complex Sin(Complex a);
    static Complex Cos(Complex a);
    static Complex Sinh(Complex a);
    static Complex Cosh(Complex a);
    static Complex Tan(Complex a);
    static Complex Exp(Complex a);
    static Complex Log(Complex a);
    static Complex sqrt(Complex a);
    // Real inverse hyperbolic cosine and tangent: ln(d + sqrt(d^2 - 1)) and ln((1 + d) / (1 - d)) / 2.
    static double arcosh(double d);
    static double artanh(double d);
    static Complex ASin(Complex a);
    static Complex ACos(Complex a);
    static Complex ATan(Complex a);

    bool operator==(const Complex&) const = default;
};

constexpr Complex operator+(Complex a, Complex b) {
    return {a.real + b.real, a.img + b.img};
}
constexpr Complex operator+(Complex a, double d) {
    return {a.real + d, a.img};
}
constexpr Complex operator+(double d, Complex a) {
    return {a.real + d, a.img};
}
constexpr Complex operator-(Complex a) {
    return {-a.real, -a.img};
}
constexpr Complex operator-(Complex a, Complex b) {
    return {a.real - b.real, a.img - b.img};
}
constexpr Complex operator-(Complex a, double d) {
    return {a.real - d, a.img};
}
constexpr Complex operator-(double d, Complex a) {
    return {d - a.real, -a.img};
}
constexpr Complex operator*(Complex a, Complex b) {
    return {a.real * b.real - a.img * b.img, a.real * b.img + a.img * b.real};
}
constexpr Complex operator*(Complex a, double d) {
    return {a.real * d, a.img * d};
}
constexpr Complex operator*(double d, Complex a) {
    return {a.real * d, a.img * d};
}
constexpr Complex operator/(Complex a, Complex b) {
    const double s = b.real * b.real + b.img * b.img;
    const Complex n = a * b.conjugate();
    return {n.real / s, n.img / s};
}
constexpr Complex operator/(Complex a, double d) {
    return {a.real / d, a.img / d};
}
constexpr Complex operator/(double d, Complex b) {
    const double s = b.real * b.real + b.img * b.img;
    return {d * b.real / s, -d * b.img / s};
}
inline Complex& operator+=(Complex& a, Complex b) {
    return a = a + b;
}
inline Complex& operator-=(Complex& a, Complex b) {
    return a = a - b;
}
inline Complex& operator*=(Complex& a, Complex b) {
    return a = a * b;
}
inline Complex& operator*=(Complex& a, double d) {
    return a = a * d;
}
