// Where the parts of a round's picture lie, in pixels (origin top left, y down): the title lines, one
// band of strips under them (each strip: its stars, its slice numbers and its plot) and the time axis at
// the bottom. Every strip shares the axis, so a sample position maps to the same column in each of them.
// Header-only and free of cairo: the drawing module, the tool (which checks a requested size) and the
// tests that read a picture back all use it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace picture {

constexpr int kDefaultWidth = 1600, kDefaultHeight = 500;
// Below these the texts no longer fit; above them a picture is no longer one screen.
constexpr int kMinWidth = 480, kMinHeight = 300, kMaxWidth = 8192, kMaxHeight = 4096;
constexpr int kMaxStrips = 4;

struct Band {
    int top = 0, bottom = 0;  // rows [top, bottom)
    int Height() const { return bottom - top; }
    int Middle() const { return (top + bottom) / 2; }
};

struct StripLayout {
    Band stars;    // empty when the strip shows no stars
    Band numbers;  // the slice numbers, in up to two staggered rows
    Band plot;     // the waveform; the slice lines run through the numbers and the plot
};

struct Layout {
    int width = 0, height = 0;
    int plotLeft = 0, plotRight = 0;  // plot columns [plotLeft, plotRight)
    int titleBaseline = 0, subtitleBaseline = 0;
    std::array<StripLayout, kMaxStrips> strips{};
    int stripCount = 0;
    Band axis;
    int PlotWidth() const { return plotRight - plotLeft; }
};

constexpr int kLeftMargin = 58;  // room for the envelope's decibel marks
constexpr int kRightMargin = 26;
constexpr int kHeaderHeight = 66;
constexpr int kAxisHeight = 36;
constexpr int kStarsHeight = 22;
constexpr int kNumbersHeight = 30;
constexpr int kStripGap = 12;

// `starStrips`: which strips show stars, one bit a strip from the top (true: the first).
inline Layout LayOut(int width, int height, int stripCount, unsigned starStrips) {
    Layout l;
    l.width = width;
    l.height = height;
    l.stripCount = std::clamp(stripCount, 1, kMaxStrips);
    l.plotLeft = kLeftMargin;
    l.plotRight = width - kRightMargin;
    l.titleBaseline = 30;
    l.subtitleBaseline = 54;
    l.axis = {height - kAxisHeight, height};
    auto stars = [&](int i) { return (starStrips >> i & 1u) != 0; };
    int above = 0;
    for (int i = 0; i < l.stripCount; ++i) above += (stars(i) ? kStarsHeight : 0) + kNumbersHeight;
    const int room = l.axis.top - kHeaderHeight - (l.stripCount - 1) * kStripGap - above;
    const int plotHeight = std::max(room / l.stripCount, 8);
    int y = kHeaderHeight;
    for (int i = 0; i < l.stripCount; ++i) {
        StripLayout& s = l.strips[size_t(i)];
        s.stars = {y, y + (stars(i) ? kStarsHeight : 0)};
        s.numbers = {s.stars.bottom, s.stars.bottom + kNumbersHeight};
        s.plot = {s.numbers.bottom, s.numbers.bottom + plotHeight};
        y = s.plot.bottom + kStripGap;
    }
    return l;
}

// The column of a sample position on an axis `scaleSamples` long (the longest strip's length): the plot's
// columns split the axis evenly, and each position falls in the column whose share holds it.
inline int SampleColumn(const Layout& l, int64_t sample, int64_t scaleSamples) {
    if (scaleSamples <= 0) return l.plotLeft;
    const int64_t c = sample * l.PlotWidth() / scaleSamples;
    return l.plotLeft + int(std::clamp<int64_t>(c, 0, l.PlotWidth() - 1));
}

}  // namespace picture
