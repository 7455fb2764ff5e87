// The round's source for readers that keep it from frame to frame (the scorer): it follows the recorder's
// own round and gives nothing once the recorder is gone, so a reader never touches a destroyed recorder.
#include <gtest/gtest.h>

#include "recording/Recorder.h"
#include "support/RoundSeam.h"

TEST(RoundSource, FollowsTheRecordersRoundAndIsEmptyOnceTheRecorderIsGone) {
    RoundSource source;
    {
        Recorder recorder;
        source = recorder.roundSource();
        ASSERT_EQ(source(), &recorder.round());
        RoundSeam::Of(recorder).step = 2;
        EXPECT_EQ(source()->step, 2);
    }
    EXPECT_EQ(source(), nullptr);
}
