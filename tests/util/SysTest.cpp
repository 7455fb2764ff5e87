/*
 * Pins down the Sys helpers for bool storage, three-point curves, MD5 and unique IDs against fixed
 * tables or values recomputed in the test. The ID tests build on the earlier ones: the last one
 * rebuilds an ID through Sys::MD5, so a broken digest fails there too. That test also depends on
 * the shared Random state, which it reseeds so that its own draw and the one inside
 * GenerateUniqueID match.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <climits>
#include <cstdio>

#include "platform/DateTime.h"
#include "platform/Random.h"
#include "util/Sys.h"

TEST(Sys, StoresBoolsAsOneOrZeroAndReadsOnlyPositiveIntsAsTrue) {
    EXPECT_EQ(Sys::BoolToInt(true), 1);
    EXPECT_EQ(Sys::BoolToInt(false), 0);
    struct Case {
        int stored;
        bool read;
    };
    // Negative values read as false, unlike the built-in int to bool conversion, where -1 would be
    // true.
    for (const Case c : {Case{1, true}, Case{2, true}, Case{5, true}, Case{INT_MAX, true}, Case{0, false},
                         Case{-1, false}, Case{INT_MIN, false}}) {
        EXPECT_EQ(Sys::IntToBool(c.stored), c.read) << c.stored;
    }
}

TEST(Sys, WaveLerpStartsAtAPassesBAtTheMiddleAndEndsAtC) {
    // b is well off the midpoint of a and c, which is (1, 0, 3), so a straight blend from a to c
    // would fail at t = 0.5.
    const glm::vec3 a(0, 1, -2), b(4, 3, 5), c(2, -1, 8);
    struct Case {
        float t;
        glm::vec3 expected;
    };
    const Case cases[] = {
        {0.f, a}, {0.5f, b}, {1.f, c}, {-3.f, a}, {7.f, c},  // t is clamped
    };
    for (const auto& c3 : cases) {
        const glm::vec3 v = Sys::Wave3DLerp(a, b, c, c3.t);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], c3.expected[i], 1e-5f) << "t " << c3.t << " axis " << i;
        const glm::vec2 v2 = Sys::Wave2DLerp(glm::vec2(a), glm::vec2(b), glm::vec2(c), c3.t);
        EXPECT_NEAR(v2.x, c3.expected.x, 1e-5f);
        EXPECT_NEAR(v2.y, c3.expected.y, 1e-5f);
    }
    // Between the points it follows the parabola: 0 -> 1 -> 0 is 4u(1 - u).
    EXPECT_NEAR(Sys::WaveLerp(0, 1, 0, 0.25f), 0.75f, 1e-6f);
    // Past the middle the curve falls again: 4 * 0.9 * 0.1 = 0.36.
    EXPECT_NEAR(Sys::WaveLerp(0, 1, 0, 0.9f), 0.36f, 1e-6f);
    EXPECT_NEAR(Sys::WaveLerp(2, 2, 2, 0.3f), 2.f, 1e-6f);
}

TEST(Sys, MD5MatchesTheRfc1321VectorsAndHashesUtf8Bytes) {
    struct Case {
        std::string_view text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {"Привет, мир", "464899b4b50fc966ad2753ca039e7378"},
        {std::string_view("a\0b", 3), "70350f6027bce3713f6b76473084309b"},  // every byte, not a C string
    };
    for (const auto& c : cases) EXPECT_EQ(Sys::MD5(c.text), c.digest) << c.text;
}

namespace {
// Upper-case digits are rejected, and the length test also rules out an empty string.
bool IsLowerHex32(const std::string& id) {
    if (id.size() != 32) return false;
    for (char ch : id)
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return false;
    return true;
}
}  // namespace

TEST(Sys, UniqueIDIsThirtyTwoLowerCaseHexDigitsAndDiffersBetweenCalls) {
    const std::string first = Sys::GenerateUniqueID();
    const std::string second = Sys::GenerateUniqueID();
    EXPECT_TRUE(IsLowerHex32(first)) << first;
    EXPECT_TRUE(IsLowerHex32(second)) << second;
    EXPECT_NE(first, second);
}

TEST(Sys, UniqueIDIsTheDigestOfTheRandomValueThenTheTicksInUpperCaseHex) {
    // A seed whose first value is negative shows the two's-complement form.
    uint64_t seed = 1;
    // Stops at the first seed whose opening draw is negative; that seed is used for the rest of
    // the test.
    for (;; ++seed) {
        Random::Seed(seed);
        if (Random::NextInt32() < 0) break;
    }
    Random::Seed(seed);
    const int32_t random = Random::NextInt32();
    // The draw above advanced the generator, so it is rewound here to make GenerateUniqueID start
    // from the same value.
    Random::Seed(seed);
    // The ID's tick count can't be read back, so the two clock readings bracket it and the loop
    // below tries each tick between them, both ends included.
    const int64_t before = DateTime::UtcNowTicks();
    const std::string id = Sys::GenerateUniqueID();
    const int64_t after = DateTime::UtcNowTicks();

    bool found = false;
    for (int64_t ticks = before; ticks <= after && !found; ++ticks) {
        char text[32];
        // The unsigned casts keep the sign bit as hex digits, so -1 would print as FFFFFFFF. Zero
        // padding fixes the text at 8 + 16 = 24 characters, which fits the buffer with its
        // terminator.
        std::snprintf(text, sizeof text, "%08" PRIX32 "%016" PRIX64, uint32_t(random), uint64_t(ticks));
        found = Sys::MD5(text) == id;
    }
    EXPECT_TRUE(found) << "no tick between " << before << " and " << after << " gives " << id;
}
