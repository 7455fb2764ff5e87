/*
 * Checks the limits, degenerate arguments and repeatability of the Random generator. The generator
 * is static state shared by its callers, so the tests whose checks depend on the drawn values call
 * Random::Seed first and see the same draws in every run. Integer ranges are treated as half-open,
 * while float ranges may return either end and accept their bounds in either order.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <vector>

#include "platform/Random.h"

TEST(Random, IntRangeExcludesItsUpperBoundAndReachesEveryOtherValue) {
    Random::Seed(1);
    // The map is ordered, so begin and rbegin hold the smallest and largest value drawn. Four keys
    // running from 3 to 6 leave no gap.
    std::map<int, int> seen;
    for (int i = 0; i < 20000; ++i) ++seen[Random::Range(3, 7)];
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen.begin()->first, 3);
    EXPECT_EQ(seen.rbegin()->first, 6);
    // Roughly even: 5000 each, well inside 10 %.
    for (const auto& [value, count] : seen) EXPECT_NEAR(count, 5000, 500) << value;
}

TEST(Random, IntRangeWithoutRoomGivesItsLowerBound) {
    struct Case {
        int min, max;
    };
    for (const Case c : {Case{5, 5}, Case{5, 2}, Case{INT_MAX, INT_MIN}, Case{-3, -3}}) {
        EXPECT_EQ(Random::Range(c.min, c.max), c.min) << c.min << ".." << c.max;
    }
    EXPECT_EQ(Random::Range(-8, -7), -8);
}

TEST(Random, IntRangeSpanningTheWholeIntTypeDoesNotOverflow) {
    Random::Seed(2);
    bool negative = false, positive = false;
    for (int i = 0; i < 1000; ++i) {
        // The width of this range, 2^32 - 1, does not fit in an int. Each threshold of 2^30 below
        // leaves about a quarter of the range beyond it, so 1000 draws should land on both sides.
        int v = Random::Range(INT_MIN, INT_MAX);
        EXPECT_LT(v, INT_MAX);
        negative |= v < -(1 << 30);
        positive |= v > (1 << 30);
    }
    EXPECT_TRUE(negative && positive);
}

TEST(Random, FloatRangeAndValueStayWithinTheirBoundsInEitherOrder) {
    Random::Seed(3);
    // Both start outside 0..1 on the wrong side, so the first draw replaces them.
    float lo = 2, hi = 1;
    for (int i = 0; i < 20000; ++i) {
        float v = Random::value();
        ASSERT_GE(v, 0.f);
        ASSERT_LE(v, 1.f);
        float r = Random::Range(-1.5f, 2.5f);
        ASSERT_GE(r, -1.5f);
        ASSERT_LE(r, 2.5f);
        float reversed = Random::Range(3.f, 1.f);
        ASSERT_GE(reversed, 1.f);
        ASSERT_LE(reversed, 3.f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_LT(lo, 0.001f);
    EXPECT_GT(hi, 0.999f);
    EXPECT_EQ(Random::Range(4.f, 4.f), 4.f);
}

TEST(Random, NextInt32SetsAndClearsEveryBitAndTakesBothSigns) {
    Random::Seed(4);
    uint32_t everSet = 0, everClear = 0;
    for (int i = 0; i < 1000; ++i) {
        uint32_t bits = uint32_t(Random::NextInt32());
        everSet |= bits;
        everClear |= ~bits;
    }
    EXPECT_EQ(everSet, 0xFFFFFFFFu);
    EXPECT_EQ(everClear, 0xFFFFFFFFu);
}

TEST(Random, TheSameSeedRepeatsTheSequenceAndAnotherSeedDoesNot) {
    auto draw = [](uint64_t seed) {
        Random::Seed(seed);
        std::vector<float> out;
        // Mixing the three kinds of draw shows that they repeat together from one seed.
        for (int i = 0; i < 8; ++i) {
            out.push_back(float(Random::Range(0, 1000)));
            out.push_back(Random::value());
            out.push_back(float(Random::NextInt32()));
        }
        return out;
    };
    EXPECT_EQ(draw(42), draw(42));
    EXPECT_NE(draw(42), draw(43));
}
