// The live drawing of a recording: one column of both level textures per column time, each the average
// level of the samples captured since the previous column.
#include <cmath>

#include "DisplayFixture.h"

namespace {

class PeakDrawingTest : public DisplayTest {
  protected:
    // A fresh strip made current, as the recorder makes one when a recording starts.
    Spectre::Segment& NewCurrent(bool original = true) {
        auto s = std::make_shared<Spectre::Segment>(original);
        s->SetActive(true);
        track().segmentCurrent = s;
        return *s;
    }
    static int Byte(const std::shared_ptr<Texture2D>& t, int column) { return t->data()[size_t(column)]; }
    static int Level(float level) { return int(std::lround(std::clamp(level, 0.f, 1.f) * 255.f)); }
    // Columns written so far: every column is one upload of the texture (a fresh strip is sent whole
    // only when it is first drawn).
    static int Columns(const Spectre::Segment& s) { return int(s.texMain->uploadCount()); }
};

}  // namespace

TEST_F(PeakDrawingTest, ColumnsFollowTheClockAndAverageWhatWasCapturedSinceThePreviousOne) {
    // A ramp: sample i holds i / 1e6, so each column's level tells which samples it averaged.
    rec->samples.resize(22050 * 60);
    for (size_t i = 0; i < rec->samples.size(); ++i) rec->samples[i] = float(i) / 1e6f;
    rec->advancePerFrame = 22050 / 60;  // 367 samples a frame
    Spectre::Segment& s = NewCurrent();
    track().StartDrawPeaks();
    // The first step only sets up: column 0 comes in a later frame.
    EXPECT_EQ(s.tempLength, 0.f);
    EXPECT_EQ(Byte(s.texMain, 0), 0);

    // Record where every column was written from, frame by frame.
    std::vector<int> columnStart = {0};
    int lastColumns = 0;
    for (int frame = 0; frame < 600; ++frame) {
        rt.Step();
        const int columns = Columns(s);
        ASSERT_LE(columns - lastColumns, 1) << "at most one column a frame";
        if (columns > lastColumns) columnStart.push_back(rec->micPosition);
        lastColumns = columns;
    }
    // 10 s of frames at 60 / 512 s a column: 85 columns.
    EXPECT_NEAR(lastColumns, int(10.f / (60.f / 512.f)), 1);
    for (int c = 1; c < lastColumns; ++c) {
        const int from = columnStart[size_t(c)], to = columnStart[size_t(c + 1)];
        const float mean = (float(from) + float(to - 1)) / 2.f / 1e6f;
        ASSERT_EQ(Byte(s.texMain, c), Level(mean)) << "column " << c;
        ASSERT_EQ(Byte(s.texBack, c), Byte(s.texMain, c)) << "column " << c;
    }
    EXPECT_FLOAT_EQ(s.tempLength, float(lastColumns - 1) / 512.f);
}

TEST_F(PeakDrawingTest, WithoutNewSamplesOrAcrossTheWrapAColumnRepeatsThePreviousLevel) {
    rec->samples.assign(22050 * 60, 0.5f);
    // Silence at the buffer's end, so a column measured across the wrap would show it.
    std::fill(rec->samples.end() - 20000, rec->samples.end(), 0.f);
    std::fill(rec->samples.begin() + 5000, rec->samples.begin() + 6000, 0.25f);
    Spectre::Segment& s = NewCurrent();
    rec->micPosition = int(rec->samples.size()) - 30000;
    track().StartDrawPeaks();
    // No samples arrive: the first columns are 0.
    StepFor(0.5f);
    const int quiet = Columns(s);
    ASSERT_GE(quiet, 3);
    for (int c = 0; c < quiet; ++c) EXPECT_EQ(Byte(s.texMain, c), 0) << c;

    // Samples at 0.5 arrive, then the position wraps to the start, then 1000 samples at 0.25 follow.
    rec->micPosition += 8000;
    StepFor(0.15f);
    EXPECT_EQ(Byte(s.texMain, quiet), Level(0.5f));
    const int beforeWrap = Columns(s);
    rec->micPosition = 5000;
    StepFor(0.15f);
    EXPECT_EQ(Byte(s.texMain, beforeWrap), Level(0.5f)) << "the wrapped column repeats the level";
    const int afterWrap = Columns(s);
    rec->micPosition = 6000;
    StepFor(0.15f);
    EXPECT_EQ(Byte(s.texMain, afterWrap), Level(0.25f)) << "measured from the wrapped position";
    EXPECT_GT(Columns(s), afterWrap);
}

TEST_F(PeakDrawingTest, AfterSlowFramesTheDrawingCatchesUpAColumnAFrameWithoutSkipping) {
    rec->samples.assign(22050 * 60, 0.25f);
    rec->advancePerFrame = 22050 / 2;
    rt.SetFrameSeconds(0.5f);  // four columns due every frame
    Spectre::Segment& s = NewCurrent();
    track().StartDrawPeaks();
    for (int frame = 1; frame <= 20; ++frame) {
        rt.Step();
        EXPECT_EQ(Columns(s), frame) << "one column a frame";
    }
    // Each column still averages exactly what came since the previous one.
    for (int c = 1; c < 20; ++c) EXPECT_EQ(Byte(s.texMain, c), Level(0.25f)) << c;
}

TEST_F(PeakDrawingTest, TheDrawingEndsAfterOneCaptureLengthAndAStopEndsItSilently) {
    rec->samples.assign(22050 * 60, 0.1f);
    rec->advancePerFrame = 22050 / 20;
    rt.SetFrameSeconds(0.05f);
    Spectre::Segment& s = NewCurrent();
    LogCapture log;
    track().StartDrawPeaks();
    StepFor(59.f);
    EXPECT_TRUE(track().cor_DrawPeaks.IsRunning());
    EXPECT_FALSE(log.Contains(LogLevel::Info, "draw ended"));
    StepFor(1.5f);
    EXPECT_FALSE(track().cor_DrawPeaks.IsRunning());
    EXPECT_TRUE(track().cor_DrawPeaks);  // the handle stays
    EXPECT_TRUE(log.Contains(LogLevel::Info, "draw ended"));
    EXPECT_FLOAT_EQ(s.tempLength, 511.f / 512.f);
    EXPECT_EQ(Byte(s.texMain, 511), Level(0.1f));

    // A recording stopped by the recorder: the task just ends.
    log.Clear();
    NewCurrent(false);
    track().StartDrawPeaks();
    StepFor(1.f);
    track().StopDrawPeaks();
    EXPECT_FALSE(track().cor_DrawPeaks.IsRunning());
    StepFor(1.f);
    EXPECT_FALSE(log.Contains(LogLevel::Info, "draw ended"));
}

TEST_F(PeakDrawingTest, StartingAgainRestartsAtColumnZeroOnTheNowCurrentSegment) {
    rec->samples.assign(22050 * 60, 0.5f);
    rec->advancePerFrame = 22050 / 60;
    Spectre::Segment& first = NewCurrent();
    const auto keepFirst = track().segmentCurrent;  // the recorder keeps its original
    track().StartDrawPeaks();
    StepFor(2.f);
    const int drawn = Columns(first);
    ASSERT_GT(drawn, 10);
    Spectre::Segment& second = NewCurrent(false);
    track().StartDrawPeaks();
    StepFor(0.5f);
    EXPECT_EQ(Columns(first), drawn);  // the first strip is left as it was
    EXPECT_GE(Columns(second), 3);
    EXPECT_LE(Columns(second), 5);
    EXPECT_EQ(Byte(second.texMain, 0), Level(0.5f));
    EXPECT_EQ(rt.scene().RunningTaskCount(), 1u);
}
