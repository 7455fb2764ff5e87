#include <gtest/gtest.h>

#include <cmath>

#include "util/Ease.h"

namespace {

// One row of the table: a name for failure messages, the function itself and its results at the
// points of kXs. For InQuad, for example, at[1] is 0.25 * 0.25 = 0.0625.
struct Curve {
    const char* name;
    float (*f)(float);
    // The curve at x = 0, 0.25, 0.5, 0.75 and 1, worked out in double precision from the curve's formula.
    float at[5];
};

// In the order of EaseFunction's values.
const Curve kCurves[] = {
    // clang-format off
    {"Linear", Ease::Linear, {0.f, 0.25f, 0.5f, 0.75f, 1.f}},
    {"InSine", Ease::InSine, {0.f, 0.07612047f, 0.2928932f, 0.6173166f, 1.f}},
    {"OutSine", Ease::OutSine, {0.f, 0.3826834f, 0.7071068f, 0.9238795f, 1.f}},
    {"InOutSine", Ease::InOutSine, {0.f, 0.1464466f, 0.5f, 0.8535534f, 1.f}},
    {"InQuad", Ease::InQuad, {0.f, 0.0625f, 0.25f, 0.5625f, 1.f}},
    {"OutQuad", Ease::OutQuad, {0.f, 0.4375f, 0.75f, 0.9375f, 1.f}},
    {"InOutQuad", Ease::InOutQuad, {0.f, 0.125f, 0.5f, 0.875f, 1.f}},
    {"InCubic", Ease::InCubic, {0.f, 0.015625f, 0.125f, 0.421875f, 1.f}},
    {"OutCubic", Ease::OutCubic, {0.f, 0.578125f, 0.875f, 0.984375f, 1.f}},
    {"InOutCubic", Ease::InOutCubic, {0.f, 0.0625f, 0.5f, 0.9375f, 1.f}},
    {"InQuart", Ease::InQuart, {0.f, 0.00390625f, 0.0625f, 0.3164062f, 1.f}},
    {"OutQuart", Ease::OutQuart, {0.f, 0.6835938f, 0.9375f, 0.9960938f, 1.f}},
    {"InOutQuart", Ease::InOutQuart, {0.f, 0.03125f, 0.5f, 0.96875f, 1.f}},
    {"InQuint", Ease::InQuint, {0.f, 0.0009765625f, 0.03125f, 0.2373047f, 1.f}},
    {"OutQuint", Ease::OutQuint, {0.f, 0.7626953f, 0.96875f, 0.9990234f, 1.f}},
    {"InOutQuint", Ease::InOutQuint, {0.f, 0.015625f, 0.5f, 0.984375f, 1.f}},
    {"InExpo", Ease::InExpo, {0.f, 0.005524272f, 0.03125f, 0.1767767f, 1.f}},
    {"OutExpo", Ease::OutExpo, {0.f, 0.8232233f, 0.96875f, 0.9944757f, 1.f}},
    {"InOutExpo", Ease::InOutExpo, {0.f, 0.015625f, 0.5f, 0.984375f, 1.f}},
    {"InCirc", Ease::InCirc, {0.f, 0.03175416f, 0.1339746f, 0.3385622f, 1.f}},
    {"OutCirc", Ease::OutCirc, {0.f, 0.6614378f, 0.8660254f, 0.9682458f, 1.f}},
    {"InOutCirc", Ease::InOutCirc, {0.f, 0.0669873f, 0.5f, 0.9330127f, 1.f}},
    {"InBack", Ease::InBack, {0.f, -0.06413656f, -0.0876975f, 0.1825903f, 1.f}},
    {"OutBack", Ease::OutBack, {0.f, 0.8174097f, 1.087697f, 1.064137f, 1.f}},
    {"InOutBack", Ease::InOutBack, {0.f, -0.09968183f, 0.5f, 1.099682f, 1.f}},
    {"InElastic", Ease::InElastic, {0.f, -0.005524272f, -0.01562498f, 0.0883884f, 1.f}},
    {"OutElastic", Ease::OutElastic, {0.f, 0.9116116f, 1.015625f, 1.005524f, 1.f}},
    {"InOutElastic", Ease::InOutElastic, {0.f, 0.01196944f, 0.5f, 0.9880306f, 1.f}},
    {"InBounce", Ease::InBounce, {0.f, 0.02734377f, 0.234375f, 0.5273438f, 1.f}},
    {"OutBounce", Ease::OutBounce, {0.f, 0.4726562f, 0.765625f, 0.9726562f, 1.f}},
    {"InOutBounce", Ease::InOutBounce, {0.f, 0.1171875f, 0.5f, 0.8828125f, 1.f}},
    // clang-format on
};

// Paired by index with Curve::at, so both must change together. All five values are exact in
// binary, so x itself brings no rounding error.
constexpr float kXs[] = {0.f, 0.25f, 0.5f, 0.75f, 1.f};

}  // namespace

TEST(Ease, EveryCurveHasItsValuesFromStartToEnd) {
    for (const auto& c : kCurves) {
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(c.f(kXs[i]), c.at[i], 2e-6f) << c.name << " at " << kXs[i];
        }
    }
}

TEST(Ease, EachEnumValueSelectsItsOwnCurve) {
    // The loop below indexes the table up to 30, so a missing row has to stop the test here.
    ASSERT_EQ(std::size(kCurves), 31u);
    for (int v = 0; v < 31; ++v) {
        // These points are not in the table on purpose of telling curves apart: InOutQuint and
        // InOutExpo agree at all five table points, but at 0.3 they give about 0.0389 and 0.03125.
        for (float x : {0.3f, 0.6f, 0.9f}) {
            // Exact equality is right here, since both sides should run the same function on the
            // same x.
            EXPECT_EQ(Ease::Evaluate(EaseFunction(v), x), kCurves[v].f(x)) << v << " " << kCurves[v].name;
            EXPECT_EQ(Ease::Lerp01(EaseFunction(v), x), kCurves[v].f(x)) << v << " " << kCurves[v].name;
        }
    }
}

TEST(Ease, InOutCurvesMeetAtTheMiddleFromBothSides) {
    const EaseFunction inOut[] = {EaseFunction::InOutSine,    EaseFunction::InOutQuad,
                                  EaseFunction::InOutCubic,   EaseFunction::InOutQuart,
                                  EaseFunction::InOutQuint,   EaseFunction::InOutExpo,
                                  EaseFunction::InOutCirc,    EaseFunction::InOutBack,
                                  EaseFunction::InOutElastic, EaseFunction::InOutBounce};
    // Just below the middle (InOutCirc is vertical there, so a float step moves it by about 2e-4).
    const float below = std::nextafter(0.5f, 0.f);
    for (EaseFunction f : inOut) {
        // An in-out curve is made of two halves, and this x still falls in the first one. The wide
        // tolerance leaves room for the steep InOutCirc.
        EXPECT_NEAR(Ease::Evaluate(f, below), 0.5f, 1e-3f) << kCurves[int(f)].name;
        // At 0.5 itself there is no such step, so the tolerance can be tight.
        EXPECT_NEAR(Ease::Evaluate(f, 0.5f), 0.5f, 1e-6f) << kCurves[int(f)].name;
    }
    EXPECT_EQ(Ease::InOutQuad(0.5f), 0.5f);
}

TEST(Ease, ExponentialAndElasticCurvesSnapInsideTheirThresholds) {
    // The value is computed while the table is built. A tolerance of 0 demands the exact end
    // value, which proves that the curve snapped and did not merely come close.
    struct Case {
        const char* what;
        float value;
        float expected;
        float tolerance;
    };
    // The limits lie 0.0001 from either end. InExpo looks at the size of x, so -0.00005 snaps to 0
    // but -0.5 follows the formula: 2^(10 * -0.5 - 10) = 2^-15. InOutExpo and the elastic curves
    // give the end value for anything beyond the ends, such as -1 or 2.
    const Case cases[] = {
        {"InExpo(-0.00005)", Ease::InExpo(-0.00005f), 0.f, 0.f},
        {"InExpo(0.00009)", Ease::InExpo(0.00009f), 0.f, 0.f},
        {"InExpo(-0.5) = 2^-15", Ease::InExpo(-0.5f), std::ldexp(1.f, -15), 1e-10f},
        {"InExpo(0.0001) is past the threshold", Ease::InExpo(0.0001f), 0.0009772f, 1e-6f},
        {"OutExpo(0.99995)", Ease::OutExpo(0.99995f), 1.f, 0.f},
        {"OutExpo(0.9999) is not past the threshold", Ease::OutExpo(0.9999f), 0.9990234f, 1e-6f},
        {"InOutExpo(-0.5) compares x itself", Ease::InOutExpo(-0.5f), 0.f, 0.f},
        {"InOutExpo(0.00009)", Ease::InOutExpo(0.00009f), 0.f, 0.f},
        {"InOutExpo(0.99991)", Ease::InOutExpo(0.99991f), 1.f, 0.f},
        {"InOutExpo(1.5)", Ease::InOutExpo(1.5f), 1.f, 0.f},
        {"InElastic(0.00009)", Ease::InElastic(0.00009f), 0.f, 0.f},
        {"InElastic(0.99991)", Ease::InElastic(0.99991f), 1.f, 0.f},
        {"InElastic(-1)", Ease::InElastic(-1.f), 0.f, 0.f},
        {"OutElastic(0.00009)", Ease::OutElastic(0.00009f), 0.f, 0.f},
        {"OutElastic(0.99991)", Ease::OutElastic(0.99991f), 1.f, 0.f},
        {"OutElastic(2)", Ease::OutElastic(2.f), 1.f, 0.f},
        {"InOutElastic(0.00009)", Ease::InOutElastic(0.00009f), 0.f, 0.f},
        {"InOutElastic(0.99991)", Ease::InOutElastic(0.99991f), 1.f, 0.f},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.value, c.expected, c.tolerance) << c.what;
}

TEST(Ease, BackCurvesOvershootAndExtendOutsideZeroToOne) {
    EXPECT_NEAR(Ease::OutBack(0.f), 0.f, 1e-6f);
    // With the usual constant 1.70158: 1 + 2.70158 * (-0.3)^3 + 1.70158 * (-0.3)^2 = 1 - 0.0729 +
    // 0.1531 = 1.0802.
    EXPECT_NEAR(Ease::OutBack(0.7f), 1.0802f, 1e-4f);
    EXPECT_GT(Ease::OutBack(0.7f), 1.f);
    // InBack mirrors OutBack, so InBack(0.3) = 1 - OutBack(0.7), about -0.0802.
    EXPECT_LT(Ease::InBack(0.3f), 0.f);
    EXPECT_NEAR(Ease::InBack(1.f), 1.f, 1e-6f);
    // The single curves do not clamp: OutBack of a negative x is negative.
    EXPECT_LT(Ease::OutBack(-0.2f), 0.f);
    EXPECT_NEAR(Ease::Linear(-2.f), -2.f, 0.f);
    EXPECT_NEAR(Ease::InQuad(2.f), 4.f, 1e-6f);
}

TEST(Ease, OutBounceFollowsFourArcsThatMeetOnOne) {
    EXPECT_NEAR(Ease::OutBounce(1.f), 1.f, 1e-6f);
    // 0.5 lies in the second arc, a parabola with its low point at 6/11 = 0.54545456. The offset
    // of -0.04545 squared and multiplied by 7.5625 gives 0.015625, added to 0.75.
    EXPECT_NEAR(Ease::OutBounce(0.5f), 7.5625f * (0.5f - 0.54545456f) * (0.5f - 0.54545456f) + 0.75f, 1e-6f);
    EXPECT_NEAR(Ease::OutBounce(0.5f), 0.765625f, 1e-5f);
    // Each arc ends where the next begins, on the ground (1): the curve has no jump at the boundaries.
    for (float boundary : {0.36363637f, 0.72727275f, 0.90909094f}) {
        // Just below the boundary the earlier arc is used, and at the boundary the later one. For
        // the first joint, 7.5625 * (4/11)^2 = 1.
        EXPECT_NEAR(Ease::OutBounce(std::nextafter(boundary, 0.f)), 1.f, 1e-5f) << boundary;
        EXPECT_NEAR(Ease::OutBounce(boundary), 1.f, 1e-5f) << boundary;
    }
    // One point inside each arc, so a misplaced boundary shows.
    EXPECT_NEAR(Ease::OutBounce(0.2f), 0.3025f, 1e-6f);
    // Second arc again: 7.5625 * (0.6 - 6/11)^2 + 0.75 = 0.0225 + 0.75.
    EXPECT_NEAR(Ease::OutBounce(0.6f), 0.7725f, 1e-5f);
    // Third arc, centred on 9/11: 0.050625 + 0.9375.
    EXPECT_NEAR(Ease::OutBounce(0.9f), 0.9881250f, 1e-5f);
    // Last arc, centred on 10.5/11: 0.0018063 + 0.984375.
    EXPECT_NEAR(Ease::OutBounce(0.97f), 0.9861813f, 1e-5f);
    // The arcs' low points: 0.75, 0.9375 and 0.984375.
    EXPECT_NEAR(Ease::OutBounce(0.54545456f), 0.75f, 1e-6f);
    EXPECT_NEAR(Ease::OutBounce(0.8181818f), 0.9375f, 1e-6f);
    EXPECT_NEAR(Ease::OutBounce(0.95454544f), 0.984375f, 1e-6f);
    EXPECT_NEAR(Ease::InBounce(0.f), 0.f, 1e-6f);
    EXPECT_NEAR(Ease::InOutBounce(0.f), 0.f, 1e-6f);
    EXPECT_NEAR(Ease::InOutBounce(1.f), 1.f, 1e-6f);
}

TEST(Ease, LerpClampsProgressAndFallsBackToLinearForUnknownCurves) {
    struct Case {
        // Kept as an int so that the table can also hold 31 and -1, which name no curve.
        int func;
        float a, b, x, expected;
    };
    const Case cases[] = {
        {int(EaseFunction::OutBounce), 10, 20, 1.7f, 20},   // x clamped to 1
        {int(EaseFunction::InBack), 0, 1, -3, 0},           // x clamped to 0, no undershoot
        {int(EaseFunction::OutBack), 0, 1, 0.7f, 1.0802f},  // inside 0..1 the overshoot stays
        {31, 2, 4, 0.25f, 2.5f},                            // undefined value: f = x
        {-1, 2, 4, 0.25f, 2.5f},
        {int(EaseFunction::Linear), 2, 4, 0.25f, 2.5f},
        {int(EaseFunction::InQuad), 4, 2, 0.5f, 3.5f},  // b below a
        {int(EaseFunction::InQuad), 5, 5, 0.5f, 5},
    };
    for (const auto& c : cases) {
        // The result is a + (b - a) * f(x). With a = 4, b = 2 and InQuad at 0.5 that is 4 - 2 *
        // 0.25 = 3.5, so a falling range needs no special case.
        EXPECT_NEAR(Ease::Lerp(EaseFunction(c.func), c.a, c.b, c.x), c.expected, 1e-4f)
            << "curve " << c.func << " x " << c.x;
    }
    EXPECT_NEAR(Ease::Lerp01(EaseFunction::InQuad, 0.5f), 0.25f, 1e-6f);
    // Lerp01 clamps as well: 5 becomes 1 before the curve sees it.
    EXPECT_NEAR(Ease::Lerp01(EaseFunction::OutBounce, 5.f), 1.f, 1e-6f);
}
