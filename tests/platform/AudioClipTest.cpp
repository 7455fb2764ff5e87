/*
 * Checks that sample reads and writes wrap past the clip's end only on request, and that lengths
 * are counted in frames.
 */
#include <gtest/gtest.h>

#include "platform/AudioClip.h"
#include "platform/Log.h"

TEST(AudioClip, ReadsAndWritesRoundTheEndWhenWrapping) {
    auto clip = AudioClip::Create("loop", 4, 1, 22050);
    ASSERT_TRUE(clip);
    const float in[] = {1, 2, 3, 4, 5, 6};
    // From offset 2, the values 1 to 4 land in slots 2, 3, 0 and 1, then 5 and 6 overwrite slots 2
    // and 3.
    ASSERT_TRUE(clip->SetData(in, 2, true));
    EXPECT_EQ(clip->GetAll(), (std::vector<float>{3, 4, 5, 6}));
    float out[6] = {};
    ASSERT_TRUE(clip->GetData(out, 3, true));
    EXPECT_EQ(std::vector<float>(out, out + 6), (std::vector<float>{6, 3, 4, 5, 6, 3}));
}

TEST(AudioClip, RefusesRangesPastTheEndWithoutWrap) {
    LogCapture log;
    auto clip = AudioClip::Create("c", 4, 1, 22050);
    float out[3] = {};
    EXPECT_TRUE(clip->GetData(out, 1, false));
    EXPECT_FALSE(clip->GetData(out, 2, false));
    EXPECT_FALSE(clip->SetData(out, -1, true));
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
}

TEST(AudioClip, KnowsItsLengthInSecondsAndFramesOfSeveralChannels) {
    auto clip = AudioClip::Create("stereo", 44100, 2, 22050);
    EXPECT_FLOAT_EQ(clip->length(), 2.f);
    float odd[3] = {};
    LogCapture log;
    // Three floats are one and a half stereo frames, so the read is refused.
    EXPECT_FALSE(clip->GetData(odd, 0));
    EXPECT_EQ(AudioClip::Create("empty", 0, 1, 22050), nullptr);
}
