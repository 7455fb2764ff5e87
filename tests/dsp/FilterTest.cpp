/*
 * Feeds zeros, constants and sines through the recorder's detection filter, the FilterData
 * sections and the EQ filter, and checks levels, coefficients and continuity. The filters are
 * recursive, so their output depends on earlier samples: level checks wait until the start-up
 * swing has died away, and continuity checks compare one long pass with the same stream fed in
 * pieces.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "dsp/FilterData.h"
#include "dsp/HighPassFilter.h"
#include "dsp/LowPassFilter.h"
#include "dsp/RecorderSignal.h"

namespace {

// The length is cut to whole samples: 1.5 s at the default rate gives 33075.
std::vector<float> Sine(float hz, float seconds, float rate = 22050.f) {
    std::vector<float> out(size_t(seconds * rate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = std::sin(2.f * std::numbers::pi_v<float> * hz * i / rate);
    return out;
}

// Gives 0 when from lies at or past the end of x.
float PeakAfter(const std::vector<float>& x, size_t from) {
    float p = 0;
    for (size_t i = from; i < x.size(); ++i) p = std::max(p, std::fabs(x[i]));
    return p;
}

}  // namespace

TEST(Filters, ZerosStayZeroThroughTheDetectionFilter) {
    std::vector<float> zeros(5000, 0.f);
    for (float v : RecorderSignal::SetFilter_LP_HP(zeros, 300, 1000)) ASSERT_EQ(v, 0.f);
    EXPECT_TRUE(RecorderSignal::SetFilter_LP_HP({}, 300, 1000).empty());
}

TEST(Filters, ConstantInputDecaysTowardsZero) {
    std::vector<float> ones(22050, 1.f);
    auto out = RecorderSignal::SetFilter_LP_HP(ones, 300, 1000);
    // Skips the first half second, where the step from nothing to 1 still rings through the
    // filter.
    EXPECT_LT(PeakAfter(out, 11025), 1e-4f);
}

TEST(Filters, DetectionFilterPassesTheBandBetweenTheCutOffs) {
    struct Case {
        float hz;
        float peak;
    };
    // The low-pass cuts at 300 Hz and the high-pass at 1000 Hz, so their slopes overlap and even
    // mid-band (about 550 Hz) only 0.11 of a full-scale sine is left.
    const Case cases[] = {{550, 0.11f}, {300, 0.093f}, {1000, 0.093f}, {100, 0.010f}, {5000, 0.0025f}};
    for (const Case& c : cases) {
        auto out = RecorderSignal::SetFilter_LP_HP(Sine(c.hz, 1.5f), 300, 1000);
        EXPECT_NEAR(PeakAfter(out, 11025), c.peak, c.peak * 0.1f) << c.hz << " Hz";
    }
}

TEST(Filters, CookbookSectionsCarryTheirStateAcrossCalls) {
    // One stream filtered in one pass equals the same stream fed sample by sample to one object.
    auto x = Sine(440, 0.1f);
    LowPassFilter a(22050, 300, 1);
    HighPassFilter b(22050, 1000, 1);
    auto whole = RecorderSignal::SetFilter_LP_HP(x, 300, 1000);
    std::vector<float> hp(x.size());
    // Same order as the call above it is compared with: high-pass first, then the low-pass over
    // its result.
    for (size_t i = 0; i < x.size(); ++i) hp[i] = b.Filter(x[i]);
    for (size_t i = 0; i < x.size(); ++i) ASSERT_FLOAT_EQ(a.Filter(hp[i]), whole[i]);
}

TEST(Filters, ButterworthLowPassHasUnitGainAtZeroHertz) {
    FilterData::IIRFilter f(1000, 26);
    float y = 0;
    // Only the last value counts; the earlier calls let the output settle on the constant input.
    for (int i = 0; i < 5000; ++i) y = FilterData::filter(0.7f, f);
    EXPECT_NEAR(y, 0.7f, 1e-4f);
}

TEST(Filters, FilterDataStartsWithTheFixedHighPassAndZeroHistory) {
    FilterData data;
    EXPECT_FLOAT_EQ(data.High1.a0, 0.84645927f);
    EXPECT_FLOAT_EQ(data.High1.b2, -0.71663386f);
    EXPECT_EQ(data.Low26.x1, 0.f);
    EXPECT_EQ(data.test.y2, 0.f);
    // With these arguments R = 0.97 and c = cos(0.314) = 0.951, so a0 comes to about 0.979 and b2
    // to -0.9409.
    data.SetTestFilter(1000, 50, 10);
    // Notch: K = (R^2 + 1 - 2Rc) / (2 - 2c), a1 = -2Kc.
    const float R = 1 - 3 * 10.f / 1000, c = std::cos(6.283184f * 50 / 1000);
    EXPECT_FLOAT_EQ(data.test.a0, (R * R + 1 - 2 * R * c) / (2 - 2 * c));
    EXPECT_FLOAT_EQ(data.test.b2, -(R * R));
}

TEST(Filters, EqFilterContinuesOneStreamAcrossCalls) {
    // Two objects, because each keeps its own history: a second run on the same one would not
    // start from zero.
    FilterData split, whole;
    auto x = Sine(30, 0.2f, 1000);
    auto all = RecorderSignal::SetEQFilter(whole, x, 0, 0);
    std::vector<float> first(x.begin(), x.begin() + 100), rest(x.begin() + 100, x.end());
    auto a = RecorderSignal::SetEQFilter(split, first, 0, 0);
    auto b = RecorderSignal::SetEQFilter(split, rest, 0, 0);
    a.insert(a.end(), b.begin(), b.end());
    ASSERT_EQ(a.size(), all.size());
    for (size_t i = 0; i < a.size(); ++i) ASSERT_FLOAT_EQ(a[i], all[i]);
}
