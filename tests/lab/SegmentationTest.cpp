// Energy segmentation on hand-made clips and on espeak-ng speech made at test time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "lab/SpeechSegmentation.h"
#include "platform/AudioClip.h"
#include "platform/AudioFile.h"
#include "platform/AudioSource.h"
#include "platform/Headless.h"
#include "platform/Log.h"
#include "support/TestEnv.h"

namespace {

using Segments = std::vector<std::pair<int, int>>;

std::vector<float> Burst(int length, int from, int to) {
    std::vector<float> x(size_t(length), 0.f);
    for (int i = from; i < to; ++i) x[size_t(i)] = (i % 2) ? 0.5f : -0.5f;
    return x;
}

}  // namespace

TEST(SpeechSegmentation, ThousandSampleClipsUseWindowsOf25AndStepsOf10) {
    // 98 frames [10 i, 10 i + 25). A burst over [300, 500) gives energy to frames 28..49 (sum of squares
    // 0.25 per sample: total 125, mean 1.276, limit 0.19): speech from frame 28 (sample 280) until frame
    // 50, the first one quiet again, whose window ends at 525.
    struct Case {
        const char* name;
        std::vector<float> audio;
        Segments want;
    };
    const Case cases[] = {
        {"a burst in the middle", Burst(1000, 300, 500), {{280, 525}}},
        {"speech to the end", Burst(1000, 900, 1000), {{880, 1000}}},
        {"two bursts",
         [] {
             auto x = Burst(1000, 100, 200);
             for (int i = 600; i < 700; ++i) x[size_t(i)] = 0.5f;
             return x;
         }(),
         {{80, 225}, {580, 725}}},
        {"silence", std::vector<float>(1000, 0.f), {}},
        {"too short for a step", Burst(99, 0, 99), {}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpeechSegmentation::EnergyThresholdSegmentation(c.audio), c.want) << c.name;
}

TEST(SpeechSegmentation, StartLogsEachSegmentOfTheClipOnItsObject) {
    HeadlessRuntime rt;
    LogCapture log;
    rt.Load([](Scene& s) {
        GameObject* o = s.CreateObject("Segmenter");
        o->AddComponent<AudioSource>()->SetClip(
            AudioClip::FromSamples("burst", Burst(1000, 300, 500), 22050));
        o->AddComponent<SpeechSegmentation>();
    });
    rt.Step();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Speech segment: (280, 525)"));
    rt.scene().Teardown();
}

TEST(SpeechSegmentation, FindsThePhrasesOfSpokenSpeechAndNotThePauseBetweenThem) {
    if (testenv::Shell("command -v espeak-ng >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "espeak-ng is not installed";
    const auto dir = testenv::FreshDir("speech");
    const auto first = dir / "first.wav", second = dir / "second.wav";
    ASSERT_EQ(testenv::Shell("espeak-ng -w '" + first.string() + "' 'the quick brown fox' 2>/dev/null"), 0);
    ASSERT_EQ(testenv::Shell("espeak-ng -w '" + second.string() + "' 'jumps over the lazy dog' 2>/dev/null"),
              0);
    std::vector<float> a, b;
    std::string error;
    ASSERT_TRUE(ReadAudioFileMono(first.string(), 22050, a, error)) << error;
    ASSERT_TRUE(ReadAudioFileMono(second.string(), 22050, b, error)) << error;
    // The two phrases with a second of digital silence between them.
    std::vector<float> clip = a;
    const int pauseStart = int(clip.size());
    clip.resize(clip.size() + 22050, 0.f);
    const int pauseEnd = int(clip.size());
    clip.insert(clip.end(), b.begin(), b.end());

    const Segments segments = SpeechSegmentation::EnergyThresholdSegmentation(clip);
    ASSERT_GE(segments.size(), 2u);
    const int n = int(clip.size());
    const int win = int(float(n) * 0.025f);
    for (size_t i = 0; i < segments.size(); ++i) {
        EXPECT_LT(segments[i].first, segments[i].second);
        EXPECT_GE(segments[i].first, 0);
        EXPECT_LE(segments[i].second, n);
        if (i > 0) {
            EXPECT_GT(segments[i].first, segments[i - 1].first);
        }
        // No segment lies wholly in the pause (a window reaching into it from speech is allowed).
        EXPECT_FALSE(segments[i].first >= pauseStart + win && segments[i].second <= pauseEnd - win) << i;
    }
    // The loudest sample of each phrase lies inside a segment.
    auto loudest = [&](int from, int to) {
        int at = from;
        for (int i = from; i < to; ++i)
            if (std::fabs(clip[size_t(i)]) > std::fabs(clip[size_t(at)])) at = i;
        return at;
    };
    for (int peak : {loudest(0, pauseStart), loudest(pauseEnd, n)})
        EXPECT_TRUE(std::any_of(segments.begin(), segments.end(),
                                [&](const auto& s) { return s.first <= peak && peak < s.second; }))
            << "peak at " << peak;
    // The middle of the pause is in none.
    const int middle = (pauseStart + pauseEnd) / 2;
    EXPECT_TRUE(std::none_of(segments.begin(), segments.end(),
                             [&](const auto& s) { return s.first <= middle && middle < s.second; }));
}
