// The recorder's own form of the toolbox threshold: it reads the step and the strip threshold.
#include <gtest/gtest.h>

#include <vector>

#include "recording/Recorder.h"
#include "support/RoundSeam.h"

TEST(RecorderToolbox, ThresholdTwoReadsTheStepAndTheStripThresholdAndKeepsTheRunLevels) {
    // Runs of a third of a second at 0.5, 0.1, 0.2: normalised 1, 0.2, 0.4; 0.4 * 0.05 = 0.02.
    std::vector<float> x;
    for (float level : {0.5f, 0.1f, 0.2f}) x.insert(x.end(), 7350, level);
    Recorder recorder;  // its strip threshold starts at 0.1
    ASSERT_GT(recorder.threshold(), 0.02f);
    RoundSeam::Of(recorder).step = 0;
    EXPECT_NEAR(recorder.GetVolumeThreshold2(x, 0.05f), 0.02f, 1e-6);
    RoundSeam::Of(recorder).step = 1;
    EXPECT_EQ(recorder.GetVolumeThreshold2(x, 0.05f), recorder.threshold());
    ASSERT_EQ(recorder.volumeThresholdRuns().size(), 3u);
    EXPECT_NEAR(recorder.volumeThresholdRuns()[1], 0.2f, 1e-6);
}
