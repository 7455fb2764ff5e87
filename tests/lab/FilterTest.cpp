// The second-order filter objects and the components that make or filter sound at start-up.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "dsp/HighPassFilter.h"
#include "lab/Filter.h"
#include "lab/FilterButterworth.h"
#include "lab/HighPassListeningTest.h"
#include "lab/SoundGenerator.h"
#include "platform/AudioSource.h"
#include "platform/Headless.h"

TEST(Filter, CoefficientsOfBothPassTypes) {
    const float root2 = std::sqrt(2.f);
    // Low-pass at a quarter of the rate: c = 1 / tan(pi / 4) = 1, a1 = 1 / (2 + sqrt 2), b1 = 0.
    Filter low(11025.f / 2, 22050, Filter::PassType::Lowpass, root2);
    EXPECT_NEAR(low.c, 1.f, 1e-6);
    EXPECT_NEAR(low.a1, 1.f / (2.f + root2), 1e-6);
    EXPECT_NEAR(low.a1, 0.2929f, 1e-4);
    EXPECT_NEAR(low.a2, 2 * low.a1, 1e-7);
    EXPECT_EQ(low.a3, low.a1);
    EXPECT_NEAR(low.b1, 0.f, 1e-6);
    // With c = 1 this is 0.5858 * 0.2929 = 0.1716.
    EXPECT_NEAR(low.b2, (2.f - root2) * low.a1, 1e-6);
    // High-pass: c = tan w, a2 = -2 a1, b1 = 2 (c^2 - 1) a1.
    Filter high(1000, 22050, Filter::PassType::Highpass, 1);
    // The angle is 0.1425, so c = 0.1434, a1 = 1 / 1.164 = 0.859 and b1 = -1.683.
    const float c = std::tan(1000.f * std::numbers::pi_v<float> / 22050.f);
    EXPECT_NEAR(high.c, c, 1e-6);
    EXPECT_NEAR(high.a1, 1 / (1 + c + c * c), 1e-6);
    EXPECT_NEAR(high.a2, -2 * high.a1, 1e-7);
    EXPECT_NEAR(high.b1, 2 * (c * c - 1) * high.a1, 1e-6);
}

TEST(Filter, LowPassPassesAConstantAndHighPassRemovesItBothObjectsAlike) {
    for (auto type : {Filter::PassType::Lowpass, Filter::PassType::Highpass}) {
        Filter f(800, 22050, type, std::sqrt(2.f));
        // The cast through int holds only while both enums number their pass types alike.
        FilterButterworth b(800, 22050, FilterButterworth::PassType(int(type)), std::sqrt(2.f));
        // 2000 samples are about 0.09 s at this rate, enough for the start-up swing to die away
        // before the settled value is checked.
        for (int i = 0; i < 2000; ++i) {
            f.Calculate(1.f);
            b.Update1(1.f);
            // Exact equality: both objects must do the same float arithmetic in the same order,
            // since one different rounding would feed back into later outputs. ASSERT stops at the
            // first sample that differs.
            ASSERT_EQ(f.getValue(), b.Value()) << i;
        }
        EXPECT_NEAR(f.getValue(), type == Filter::PassType::Lowpass ? 1.f : 0.f, 1e-4);
        EXPECT_EQ(f.value, 0.f) << "no step uses the value field";
    }
}

TEST(Filter, AnUnknownPassTypeLeavesEveryCoefficientZeroAndTheOutputZero) {
    // 7 names neither pass type, so neither set of coefficient formulas applies.
    Filter f(1000, 22050, Filter::PassType(7), 1);
    FilterButterworth b(1000, 22050, FilterButterworth::PassType(7), 1);
    for (float x : {1.f, -0.5f, 0.25f}) {
        f.Calculate(x);
        b.Update1(x);
    }
    EXPECT_EQ(f.getValue(), 0.f);
    EXPECT_EQ(b.Value(), 0.f);
    EXPECT_EQ(f.a1, 0.f);
    EXPECT_EQ(b.b2(), 0.f);
    // The histories still move: the last input is remembered.
    EXPECT_EQ(f.inputHistory[0], 0.25f);
    EXPECT_EQ(f.inputHistory[1], -0.5f);
}

TEST(SoundGenerator, StartPlaysOneSecondOfAThousandHertzTone) {
    HeadlessRuntime rt;
    AudioSource* source = nullptr;
    SoundGenerator* generator = nullptr;
    rt.Load([&](Scene& s) {
        GameObject* o = s.CreateObject("Tone");
        source = o->AddComponent<AudioSource>();
        // Set to 1 beforehand so that the 0 checked below can only come from the component.
        source->spatialBlend = 1;
        generator = o->AddComponent<SoundGenerator>();
    });
    rt.Step();
    EXPECT_EQ(generator->frec, 1000.f);
    ASSERT_TRUE(source->clip());
    EXPECT_EQ(source->clip()->name(), "GeneratedSound");
    EXPECT_EQ(source->clip()->samples(), 22050);
    EXPECT_EQ(source->clip()->channels(), 1);
    EXPECT_EQ(source->clip()->frequency(), 22050);
    EXPECT_EQ(source->spatialBlend, 0.f);
    const auto samples = source->clip()->GetAll();
    // A period is 22.05 samples: 5 lies near the crest, 11 near the half-period zero crossing, and
    // 22049 is the last sample, where an error in the phase step would have grown largest.
    for (int i : {0, 5, 11, 1000, 22049})
        EXPECT_NEAR(samples[size_t(i)], std::sin(double(i) / 22050 * 2 * std::numbers::pi * 1000), 1e-6) << i;
    rt.scene().Teardown();
}

TEST(HighPassListeningTest, StartReplacesTheClipWithItsHighPassedSamples) {
    HeadlessRuntime rt;
    std::vector<float> input(400);
    for (size_t i = 0; i < input.size(); ++i) input[i] = 0.5f + 0.3f * std::sin(float(i) * 0.9f);
    auto clip = AudioClip::FromSamples("phrase", input, 22050);
    rt.Load([&](Scene& s) {
        GameObject* o = s.CreateObject("Listen");
        auto* source = o->AddComponent<AudioSource>();
        source->SetClip(clip);
        o->AddComponent<HighPassListeningTest>()->aSrc = source;
    });
    rt.Step();
    HighPassFilter reference(22050, 500, 0.707f);
    const auto got = clip->GetAll();
    for (size_t i = 0; i < input.size(); ++i) ASSERT_EQ(got[i], reference.Filter(input[i])) << i;
    rt.scene().Teardown();
}
