// The standard number conversions the game writes and reads its numbers with (preferences, the threshold
// field, timers, ranges). The browser build's standard library lacks the floating-point ones and the game
// brings its own there (platform/web/WebCompat.h); these cases hold for both.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

template <typename T>
std::string Shortest(T value) {
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    EXPECT_EQ(error, std::errc{});
    return std::string(text, end);
}

}  // namespace

TEST(NumberText, TheShortestFormReadsBackAndIsFixedUnlessScientificIsShorter) {
    struct Case {
        double value;
        const char* text;
    };
    const Case doubles[] = {
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {100, "100"},
        {123456, "123456"},
        {1e16, "1e+16"},
        {1e21, "1e+21"},
        {1e-7, "1e-07"},
        {0.000123, "0.000123"},
        {0.3 + 0.6, "0.8999999999999999"},
        {1.0 / 3, "0.3333333333333333"},
        {1234567890123456789.0, "1234567890123456768"},  // a whole number is written with all its digits
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {0.0, "0"},
        {-0.0, "-0"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const Case& c : doubles) EXPECT_EQ(Shortest(c.value), c.text) << c.text;
    struct FloatCase {
        float value;
        const char* text;
    };
    const FloatCase floats[] = {
        {0.1f, "0.1"},
        {0.3f, "0.3"},
        {2.f / 3, "0.6666667"},
        {1.5e-5f, "1.5e-05"},
        {16777216.f, "16777216"},
        {3e38f, "3e+38"},
        {-7.25f, "-7.25"},
        {1e-45f, "1e-45"},
    };
    for (const FloatCase& c : floats) EXPECT_EQ(Shortest(c.value), c.text) << c.text;
}

TEST(NumberText, AGivenPrecisionRoundsInItsFormat) {
    struct Case {
        double value;
        std::chars_format format;
        int precision;
        const char* text;
    };
    const Case cases[] = {
        {2.5, std::chars_format::fixed, 2, "2.50"},
        {0.125, std::chars_format::fixed, 2, "0.12"},
        {59.999, std::chars_format::fixed, 2, "60.00"},
        {-0.004, std::chars_format::fixed, 2, "-0.00"},
        {1.5, std::chars_format::fixed, 0, "2"},
        {12345.678, std::chars_format::scientific, 3, "1.235e+04"},
        {0.0001, std::chars_format::general, 3, "0.0001"},
    };
    for (const Case& c : cases) {
        char text[64];
        const auto [end, error] = std::to_chars(text, text + sizeof text, c.value, c.format, c.precision);
        ASSERT_EQ(error, std::errc{}) << c.text;
        EXPECT_EQ(std::string(text, end), c.text);
    }
}

TEST(NumberText, ATooSmallBufferIsReportedAndEndsAtItsEnd) {
    char text[4];
    const auto shortest = std::to_chars(text, text + sizeof text, 0.125);
    EXPECT_EQ(shortest.ec, std::errc::value_too_large);
    EXPECT_EQ(shortest.ptr, text + sizeof text);
    const auto fixed = std::to_chars(text, text + sizeof text, 12.5f, std::chars_format::fixed, 2);
    EXPECT_EQ(fixed.ec, std::errc::value_too_large);
    EXPECT_EQ(fixed.ptr, text + sizeof text);
}

TEST(NumberText, ReadingTakesTheLongestNumberAndRefusesWhatIsNone) {
    struct Case {
        const char* text;
        std::errc error;
        size_t used;  // characters taken
        double value;
    };
    const double unchanged = 42;
    const Case cases[] = {
        {"1.5", std::errc{}, 3, 1.5},
        {"-2e3x", std::errc{}, 4, -2000},
        {".5", std::errc{}, 2, 0.5},
        {"5.", std::errc{}, 2, 5},
        {"1e", std::errc{}, 1, 1},  // an exponent without digits is not part of the number
        {"1e+", std::errc{}, 1, 1},
        {"0x10", std::errc{}, 1, 0},  // no hexadecimal in the general format
        {"007", std::errc{}, 3, 7},
        {"+1", std::errc::invalid_argument, 0, unchanged},  // only the minus sign
        {" 1", std::errc::invalid_argument, 0, unchanged},
        {"-", std::errc::invalid_argument, 0, unchanged},
        {".", std::errc::invalid_argument, 0, unchanged},
        {"e5", std::errc::invalid_argument, 0, unchanged},
        {"", std::errc::invalid_argument, 0, unchanged},
        {"1e999", std::errc::result_out_of_range, 5, unchanged},
        {"-1e999", std::errc::result_out_of_range, 6, unchanged},
        {"inf", std::errc{}, 3, std::numeric_limits<double>::infinity()},
        {"-Infinity!", std::errc{}, 9, -std::numeric_limits<double>::infinity()},
        {"infinit", std::errc{}, 3, std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        double value = unchanged;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        EXPECT_EQ(error, c.error) << text;
        EXPECT_EQ(size_t(end - text.data()), c.used) << text;
        EXPECT_EQ(value, c.value) << text;
    }
    double nan = 0;
    const std::string text = "nan(1)x";
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), nan);
    EXPECT_EQ(error, std::errc{});
    EXPECT_EQ(end, text.data() + 6);
    EXPECT_TRUE(std::isnan(nan));
}

TEST(NumberText, AFloatIsReadAsAFloatNotAsARoundedDouble) {
    struct Case {
        const char* text;
        std::errc error;
        float value;
    };
    const float unchanged = 42;
    const Case cases[] = {
        {"0.1", std::errc{}, 0.1f},
        // Just below halfway between 1 + 2^-23 and 1 + 2^-22: rounded to a double first it is halfway, and
        // then rounds to the even one, the upper.
        {"1.000000178813934326171874999", std::errc{}, 1.00000011920928955078125f},
        {"3.4028235e38", std::errc{}, std::numeric_limits<float>::max()},
        {"1e-45", std::errc{}, std::numeric_limits<float>::denorm_min()},
        {"3.5e38", std::errc::result_out_of_range, unchanged},
        {"1e-50", std::errc::result_out_of_range, unchanged},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        float value = unchanged;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        EXPECT_EQ(error, c.error) << text;
        EXPECT_EQ(end, text.data() + text.size()) << text;
        EXPECT_EQ(value, c.value) << text;
    }
}
