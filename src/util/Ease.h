// Easing curves: map an animation's progress x (0 at the start, 1 at the end) to an eased progress.
// The 30 standard curves in their normalised form plus linear, in single precision. The single curves do
// not clamp x (outside 0..1 they extend their formulas); Lerp clamps.
#pragma once

#include <cstdint>

namespace Easing {

// Stored as data by the labels, so the values are fixed.
enum class EaseFunction : int32_t {
    Linear = 0,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

}  // namespace Easing

using Easing::EaseFunction;

struct Ease {
    static float Linear(float x);
    static float InSine(float x);
    static float OutSine(float x);
    static float InOutSine(float x);
    static float InQuad(float x);
    static float OutQuad(float x);
    static float InOutQuad(float x);
    static float InCubic(float x);
    static float OutCubic(float x);
    static float InOutCubic(float x);
    static float InQuart(float x);
    static float OutQuart(float x);
    static float InOutQuart(float x);
    static float InQuint(float x);
    static float OutQuint(float x);
    static float InOutQuint(float x);
    static float InExpo(float x);
    static float OutExpo(float x);
    static float InOutExpo(float x);
    static float InCirc(float x);
    static float OutCirc(float x);
    static float InOutCirc(float x);
    static float InBack(float x);
    static float OutBack(float x);
    static float InOutBack(float x);
    static float InElastic(float x);
    static float OutElastic(float x);
    static float InOutElastic(float x);
    static float InBounce(float x);
    static float OutBounce(float x);
    static float InOutBounce(float x);

    // The curve `func` at x clamped to 0..1, mapped onto a..b. A value outside InSine..InOutBounce (Linear
    // included) uses f = x.
    static float Lerp(EaseFunction func, float a, float b, float x);
    static float Lerp01(EaseFunction func, float x) { return Lerp(func, 0.f, 1.f, x); }
    // The curve by value, unclamped; unknown values give x.
    static float Evaluate(EaseFunction func, float x);
};
