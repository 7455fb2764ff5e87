#include "util/Ease.h"

#include <cmath>

namespace {
constexpr float kPi = 3.1415927f;
constexpr float C1 = 1.70158f;
constexpr float C2 = 2.5949094f;
constexpr float C3 = 2.70158f;
constexpr float C4 = 2.0943952f;
constexpr float C5 = 1.3962635f;
constexpr float K = 7.189819f;
constexpr float N1 = 7.5625f;

float Pow(float x, float p) {
    return std::pow(x, p);
}
float Exp2(float x) {
    return std::exp2(x);
}
}  // namespace

float Ease::Linear(float x) {
    return x;
}
float Ease::InSine(float x) {
    return 1.f - std::cos(x * kPi * 0.5f);
}
float Ease::OutSine(float x) {
    return std::sin(x * kPi * 0.5f);
}
float Ease::InOutSine(float x) {
    return (std::cos(kPi * x) - 1.f) * -0.5f;
}
float Ease::InQuad(float x) {
    return x * x;
}
float Ease::OutQuad(float x) {
    return 1.f - (1.f - x) * (1.f - x);
}
float Ease::InOutQuad(float x) {
    return x < 0.5f ? 2.f * x * x : 1.f - Pow(2.f - 2.f * x, 2.f) * 0.5f;
}
float Ease::InCubic(float x) {
    return x * x * x;
}
float Ease::OutCubic(float x) {
    return 1.f - Pow(1.f - x, 3.f);
}
float Ease::InOutCubic(float x) {
    return x < 0.5f ? 4.f * x * x * x : 1.f - Pow(2.f - 2.f * x, 3.f) * 0.5f;
}
float Ease::InQuart(float x) {
    return x * x * x * x;
}
float Ease::OutQuart(float x) {
    return 1.f - Pow(1.f - x, 4.f);
}
float Ease::InOutQuart(float x) {
    return x < 0.5f ? 8.f * x * x * x * x : 1.f - Pow(2.f - 2.f * x, 4.f) * 0.5f;
}
float Ease::InQuint(float x) {
    return x * x * x * x * x;
}
float Ease::OutQuint(float x) {
    return 1.f - Pow(1.f - x, 5.f);
}
float Ease::InOutQuint(float x) {
    return x < 0.5f ? 16.f * x * x * x * x * x : 1.f - Pow(2.f - 2.f * x, 5.f) * 0.5f;
}
float Ease::InExpo(float x) {
    return std::fabs(x) < 0.0001f ? 0.f : Exp2(10.f * x - 10.f);
}
float Ease::OutExpo(float x) {
    return x > 0.9999f ? 1.f : 1.f - Exp2(-10.f * x);
}
float Ease::InOutExpo(float x) {
    if (x < 0.0001f) return 0.f;
    if (x > 0.9999f) return 1.f;
    if (x < 0.5f) return Exp2(20.f * x - 10.f) * 0.5f;
    return (2.f - Exp2(10.f - 20.f * x)) * 0.5f;
}
float Ease::InCirc(float x) {
    return 1.f - std::sqrt(1.f - x * x);
}
float Ease::OutCirc(float x) {
    return std::sqrt(1.f - (x - 1.f) * (x - 1.f));
}
float Ease::InOutCirc(float x) {
    if (x < 0.5f) return (1.f - std::sqrt(1.f - (2.f * x) * (2.f * x))) * 0.5f;
    return (std::sqrt(1.f - (2.f - 2.f * x) * (2.f - 2.f * x)) + 1.f) * 0.5f;
}
float Ease::InBack(float x) {
    return C3 * x * x * x - C1 * x * x;
}
float Ease::OutBack(float x) {
    return 1.f + C3 * Pow(x - 1.f, 3.f) + C1 * Pow(x - 1.f, 2.f);
}
float Ease::InOutBack(float x) {
    if (x < 0.5f) return Pow(2.f * x, 2.f) * (K * x - C2) * 0.5f;
    return (Pow(2.f * x - 2.f, 2.f) * ((C2 + 1.f) * (2.f * x - 2.f) + C2) + 2.f) * 0.5f;
}
float Ease::InElastic(float x) {
    if (x < 0.0001f) return 0.f;
    if (x > 0.9999f) return 1.f;
    return Exp2(10.f * x - 10.f) * std::sin((10.f * x - 10.75f) * -C4);
}
float Ease::OutElastic(float x) {
    if (x < 0.0001f) return 0.f;
    if (x > 0.9999f) return 1.f;
    return Exp2(-10.f * x) * std::sin((10.f * x - 0.75f) * C4) + 1.f;
}
float Ease::InOutElastic(float x) {
    if (x < 0.0001f) return 0.f;
    if (x > 0.9999f) return 1.f;
    if (x < 0.5f) return Exp2(20.f * x - 10.f) * std::sin((20.f * x - 11.125f) * C5) * -0.5f;
    return Exp2(10.f - 20.f * x) * std::sin((20.f * x - 11.125f) * C5) * 0.5f + 1.f;
}
float Ease::InBounce(float x) {
    return 1.f - OutBounce(1.f - x);
}
float Ease::OutBounce(float x) {
    if (x < 0.36363637f) return N1 * x * x;
    if (x < 0.72727275f) return N1 * (x - 0.54545456f) * (x - 0.54545456f) + 0.75f;
    if (x < 0.90909094f) return N1 * (x - 0.8181818f) * (x - 0.8181818f) + 0.9375f;
    return N1 * (x - 0.95454544f) * (x - 0.95454544f) + 0.984375f;
}
float Ease::InOutBounce(float x) {
    if (x < 0.5f) return (1.f - OutBounce(1.f - 2.f * x)) * 0.5f;
    return (OutBounce(2.f * x - 1.f) + 1.f) * 0.5f;
}

float Ease::Evaluate(EaseFunction func, float x) {
    using F = float (*)(float);
    static constexpr F kCurves[] = {
        Linear,    InSine,     OutSine,    InOutSine,    InQuad,     OutQuad,   InOutQuad,   InCubic,
        OutCubic,  InOutCubic, InQuart,    OutQuart,     InOutQuart, InQuint,   OutQuint,    InOutQuint,
        InExpo,    OutExpo,    InOutExpo,  InCirc,       OutCirc,    InOutCirc, InBack,      OutBack,
        InOutBack, InElastic,  OutElastic, InOutElastic, InBounce,   OutBounce, InOutBounce,
    };
    int i = int(func);
    if (i < 1 || i > 30) return x;
    return kCurves[i](x);
}

float Ease::Lerp(EaseFunction func, float a, float b, float x) {
    if (x < 0.f) x = 0.f;
    if (x > 1.f) x = 1.f;
    return (b - a) * Evaluate(func, x) + a;
}
