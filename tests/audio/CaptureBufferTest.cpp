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
