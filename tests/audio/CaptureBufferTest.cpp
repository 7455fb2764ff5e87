#include "platform/CaptureBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Signal.h"

using namespace signal_test;

TEST(CaptureBuffer, WritesRoundAndRoundWhenLooping) {
    CaptureBuffer buffer(10, true);
    auto s = Counting(25);
    EXPECT_EQ(buffer.Append(s.data(), 7), 7u);
    EXPECT_EQ(buffer.Position(), 7u);
    EXPECT_EQ(buffer.Append(s.data() + 7, 18), 18u);
    EXPECT_EQ(buffer.Position(), 5u);
    EXPECT_EQ(buffer.TotalWritten(), 25u);
    std::vector<float> copy(10);
    EXPECT_EQ(buffer.Snapshot(copy), 5u);
    EXPECT_EQ(CheckLoop(copy, 5, 10, 25), "");
}

TEST(CaptureBuffer, StopsWhenFullWithoutLoop) {
    CaptureBuffer buffer(10, false);
    auto s = Counting(25, 1);
    EXPECT_EQ(buffer.Append(s.data(), 8), 8u);
    EXPECT_FALSE(buffer.Full());
    EXPECT_EQ(buffer.Append(s.data() + 8, 17), 2u);
    EXPECT_TRUE(buffer.Full());
    EXPECT_EQ(buffer.Position(), 10u);
    std::vector<float> copy(10);
    buffer.Read(0, copy.data(), 10);
    EXPECT_EQ(copy, Counting(10, 1));
}

TEST(CaptureBuffer, IsTheStorageOfAClipThatReadsAcrossTheWrap) {
    auto buffer = std::make_shared<CaptureBuffer>(8, true);
    auto s = Counting(11);
    buffer->Append(s.data(), s.size());
    auto clip = AudioClip::WithStorage("Microphone", 1, 22050, false, buffer);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples(), 8);
    std::vector<float> out(4);
    ASSERT_TRUE(clip->GetData(out, 6));
    // Indices 6, 7 hold samples 6, 7; indices 0, 1 hold samples 8, 9 of the second lap.
    EXPECT_EQ(out, (std::vector<float>{Encode(6), Encode(7), Encode(8), Encode(9)}));
}

// A loop of 10 positions that keeps its newest 4 samples: every position reads the sample written there
// last while it is among the newest 4, else silence; a main-thread write changes only those.
TEST(CaptureBuffer, WithAHoldShorterThanTheLoopOnlyTheNewestSamplesReadBack) {
    struct Case {
        uint64_t written;
        std::vector<int> want;  // the sample number each of the 10 positions reads; -1: silence
    };
    const Case cases[] = {
        {0, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {3, {0, 1, 2, -1, -1, -1, -1, -1, -1, -1}},
        {9, {-1, -1, -1, -1, -1, 5, 6, 7, 8, -1}},
        // Across the wrap: samples 9 .. 12 at positions 9, 0, 1, 2.
        {13, {10, 11, 12, -1, -1, -1, -1, -1, -1, 9}},
        {27, {-1, -1, -1, 23, 24, 25, 26, -1, -1, -1}},
    };
    // The stream's values start at 1, so that no sample reads as silence.
    auto value = [](int k) { return k < 0 ? 0.f : Encode(uint64_t(k) + 1); };
    for (const Case& c : cases) {
        SCOPED_TRACE("written " + std::to_string(c.written));
        CaptureBuffer buffer(10, true, 4);
        EXPECT_EQ(buffer.Size(), 10u);
        EXPECT_EQ(buffer.Held(), 4u);
        auto s = Counting(c.written, 1);
        // In uneven blocks, as a device delivers them.
        for (size_t at = 0; at < s.size(); at += 5)
            buffer.Append(s.data() + at, std::min<size_t>(5, s.size() - at));
        std::vector<float> want(10), whole(10);
        for (size_t i = 0; i < 10; ++i) want[i] = value(c.want[i]);
        EXPECT_EQ(buffer.Snapshot(whole), c.written % 10);
        EXPECT_EQ(whole, want);
        // A read of a part, across the end of the loop.
        std::vector<float> part(4);
        buffer.Read(8, part.data(), 2);
        buffer.Read(0, part.data() + 2, 2);
        EXPECT_EQ(part, (std::vector<float>{want[8], want[9], want[0], want[1]}));
        // Writing every position changes the held ones only.
        const std::vector<float> ones(10, -1.f);
        buffer.Write(0, ones.data(), 10);
        buffer.Snapshot(whole);
        for (size_t i = 0; i < 10; ++i) EXPECT_EQ(whole[i], c.want[i] < 0 ? 0.f : -1.f) << "position " << i;
    }
    // Without loop, or with a hold of the whole loop, everything is kept.
    EXPECT_EQ(CaptureBuffer(10, false, 4).Held(), 10u);
    EXPECT_EQ(CaptureBuffer(10, true, 40).Held(), 10u);
}

// A device thread appends blocks of the counting stream as fast as it can while the main thread copies the
// whole buffer: every copy holds, before the position it reports, the stream exactly up to that position,
// back to one loop less what the writer overwrote during the copy (published or still being written).
TEST(CaptureBuffer, CopyIsConsistentUpToItsPositionWhileTheDeviceWrites) {
    const size_t frames = 4096, block = 256;
    const uint64_t streamLength = 120000;  // below 2^17: every value names its index exactly
    CaptureBuffer buffer(frames, true);
    std::atomic<bool> done{false};
    std::thread device([&] {
        std::vector<float> chunk(block);
        for (uint64_t at = 0; at + block <= streamLength; at += block) {
            for (size_t i = 0; i < block; ++i) chunk[i] = Encode(at + i);
            buffer.Append(chunk.data(), block);
            if (at % (block * 8) == 0) std::this_thread::yield();
        }
        done = true;
    });
    std::vector<float> copy(frames);
    int checked = 0;
    std::string failure;
    while ((!done || checked == 0) && failure.empty()) {
        const uint64_t before = buffer.TotalWritten();
        const size_t position = buffer.Snapshot(copy);
        const uint64_t after = buffer.TotalWritten();
        // The writer lapped the copy, or the total behind the position is ambiguous: nothing to check.
        if (after - before + 2 * block >= frames) continue;
        // The position is that of a total between the two loads, a whole number of blocks.
        uint64_t total = before;
        while (total % frames != position) total += block;
        if (total < frames) continue;
        // Overwritten during the copy: what was published by its end, and the block being written then.
        failure = CheckLoop(copy, position, size_t(frames - (after - total) - block), total);
        ++checked;
    }
    device.join();
    EXPECT_EQ(failure, "");
    EXPECT_GT(checked, 0);
}
