// The drawing module: a round's picture drawn with cairo (antialiased lines, DejaVu Sans through
// FreeType) in the game's colours, encoded by the game's PNG writer. Built as libtalomir-picture.so; the tool
// loads it only for --picture (see PictureModule.h).
//
// Sections, in order: colours and shapes; per-column statistics of a strip; the seconds labels; direct
// pixel writes; the Painter (texts and fitting, the sky, the header, pauses, each strip: groups, grids,
// waveform, envelope, threshold, slices, stars; the time axis; a refusal's picture); the image's memory
// (huge-page canvases, one kept ahead); the module's entry points and their checks.
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include <sys/mman.h>
#include FT_FREETYPE_H

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "PictureLayout.h"
#include "PictureModule.h"
#include "platform/Png.h"

namespace picture {
namespace {

// The game's colours (the look of the scene).
constexpr uint32_t kSkyTop = 0x0B1026, kSkyBottom = 0x1D2A5C;
constexpr uint32_t kGold = 0xFFD34D, kPink = 0xFF4FA3, kSoftWhite = 0xCFD8FF, kCard = 0x151D3F;

void SetColour(cairo_t* cr, uint32_t rgb, double alpha = 1.0) {
    cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0,
                          alpha);
}

void RoundedRectangle(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// DejaVu Sans, regular and bold, read straight from its files: that skips fontconfig's start-up, which
// costs more than drawing the whole picture. Without the files cairo's own lookup (fontconfig) serves.
// The glyphs are not hinted: at these sizes grey antialiasing looks the same, and the font's hinting
// program was a tenth of a picture's time.
// Loaded once and kept while the module is loaded: cairo keeps faces in its caches past their last use,
// and they need the FreeType library they came from.
class Fonts {
  public:
    static const Fonts& Get(const char* regularFile, const char* boldFile) {
        static const Fonts* fonts = new Fonts(regularFile, boldFile);
        return *fonts;
    }

    void Use(cairo_t* cr, bool bold, double size) const {
        cairo_set_font_face(cr, bold ? bold_ : regular_);
        cairo_set_font_size(cr, size);
    }

  private:
    Fonts(const char* regularFile, const char* boldFile) {
        regular_ = Load(regularFile, CAIRO_FONT_WEIGHT_NORMAL);
        bold_ = Load(boldFile, CAIRO_FONT_WEIGHT_BOLD);
    }

    cairo_font_face_t* Load(const char* file, cairo_font_weight_t weight) {
        if (file && *file && (library_ || FT_Init_FreeType(&library_) == 0)) {
            FT_Face face = nullptr;
            if (FT_New_Face(library_, file, 0, &face) == 0) {
                cairo_font_face_t* f = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
                // The FreeType face is freed when cairo frees the font face, as cairo's documentation asks.
                static cairo_user_data_key_t key;
                if (cairo_font_face_set_user_data(f, &key, face, [](void* p) {
                        FT_Done_Face(static_cast<FT_Face>(p));
                    }) == CAIRO_STATUS_SUCCESS)
                    return f;
                cairo_font_face_destroy(f);
                FT_Done_Face(face);
            }
        }
        return cairo_toy_font_face_create("DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, weight);
    }

    FT_Library library_ = nullptr;
    cairo_font_face_t* regular_ = nullptr;
    cairo_font_face_t* bold_ = nullptr;
};

// Peak and RMS of the samples under each plot column.
struct Column {
    float low = 0, high = 0, rms = 0;
};

std::vector<Column> ColumnStats(const TalomirPictureStrip& s, int columns, int64_t scale) {
    std::vector<Column> out(static_cast<size_t>(columns));
    const int64_t n = s.samples ? s.sampleCount : 0;
    if (n <= 0) return out;
    for (int c = 0; c < columns; ++c) {
        int64_t from = int64_t(c) * scale / columns, to = int64_t(c + 1) * scale / columns;
        if (from >= n) break;
        to = std::clamp<int64_t>(to, from + 1, n);
        // A reversed strip reads the same samples from the other end; their order inside a column does not
        // matter.
        const float* v = s.reversed ? s.samples + (n - to) : s.samples + from;
        const int64_t count = to - from;
        float lo0 = 0, hi0 = 0, sum0 = 0;
        int64_t i = 0;
#if defined(__SSE2__)
        // Eight running values side by side in two vectors (the compiler keeps std::min and std::max of
        // floats scalar, for their order with a NaN; a NaN here still reaches the sum of squares).
        __m128 lo[2] = {_mm_setzero_ps(), _mm_setzero_ps()}, hi[2] = {lo[0], lo[0]}, sum[2] = {lo[0], lo[0]};
        for (; i + 8 <= count; i += 8) {
            for (int k = 0; k < 2; ++k) {
                const __m128 x = _mm_loadu_ps(v + i + 4 * k);
                lo[k] = _mm_min_ps(lo[k], x);
                hi[k] = _mm_max_ps(hi[k], x);
                sum[k] = _mm_add_ps(sum[k], _mm_mul_ps(x, x));
            }
        }
        alignas(16) float lanes[3][4];
        _mm_store_ps(lanes[0], _mm_min_ps(lo[0], lo[1]));
        _mm_store_ps(lanes[1], _mm_max_ps(hi[0], hi[1]));
        _mm_store_ps(lanes[2], _mm_add_ps(sum[0], sum[1]));
        for (int k = 0; k < 4; ++k) {
            lo0 = std::min(lo0, lanes[0][k]);
            hi0 = std::max(hi0, lanes[1][k]);
            sum0 += lanes[2][k];
        }
#endif
        for (; i < count; ++i) {
            lo0 = std::min(lo0, v[i]);
            hi0 = std::max(hi0, v[i]);
            sum0 += v[i] * v[i];
        }
        const float rms = std::sqrt(sum0 / float(count));
        // A value that is not finite (the raw recording of a refusal may hold some) draws nothing.
        out[size_t(c)] = std::isfinite(lo0 + hi0 + rms) ? Column{lo0, hi0, rms} : Column{};
    }
    return out;
}

std::string SecondsLabel(double seconds, double step) {
    char text[32];
    if (step < 1)
        std::snprintf(text, sizeof text, "%.1f s", seconds);
    else
        std::snprintf(text, sizeof text, "%.0f s", seconds);
    return text;
}

// The image's own pixels, for the parts that are many small spans (cairo is flushed before and told of
// the change after).
class DirectPixels {
  public:
    explicit DirectPixels(cairo_t* cr) : surface_(cairo_get_target(cr)) {
        cairo_surface_flush(surface_);
        data_ = cairo_image_surface_get_data(surface_);
        stride_ = size_t(cairo_image_surface_get_stride(surface_));
    }
    ~DirectPixels() { cairo_surface_mark_dirty(surface_); }
    DirectPixels(const DirectPixels&) = delete;
    DirectPixels& operator=(const DirectPixels&) = delete;

    // `rgb` at `alpha` over the rows [y0, y1) of column x (in range: the caller clips).
    void Blend(int x, int y0, int y1, uint32_t rgb, double alpha) {
        const uint32_t a = uint32_t(std::lround(alpha * 256));
        const uint32_t r = ((rgb >> 16) & 0xFF) * a, g = ((rgb >> 8) & 0xFF) * a, b = (rgb & 0xFF) * a;
        for (int y = y0; y < y1; ++y) {
            uint32_t& px = reinterpret_cast<uint32_t*>(data_ + size_t(y) * stride_)[x];
            px = 0xFF000000 | (((((px >> 16) & 0xFF) * (256 - a) + r) >> 8) << 16) |
                 (((((px >> 8) & 0xFF) * (256 - a) + g) >> 8) << 8) | (((px & 0xFF) * (256 - a) + b) >> 8);
        }
    }

  private:
    cairo_surface_t* surface_;
    uint8_t* data_ = nullptr;
    size_t stride_ = 0;
};

class Painter {
  public:
    Painter(cairo_t* cr, const TalomirPicture& p, const Fonts& fonts)
        : cr_(cr), p_(p), fonts_(fonts), l_(LayOut(p.width, p.height, p.stripCount, StarStrips(p))) {
        for (int i = 0; i < p.stripCount; ++i) scale_ = std::max(scale_, p.strips[i].sampleCount);
        scale_ = std::max<int64_t>(scale_, 1);
    }
    ~Painter() {
        if (hatch_) cairo_pattern_destroy(hatch_);
    }
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    void Paint() {
        Background();
        for (int i = 0; i < l_.stripCount; ++i) Strip(p_.strips[i], l_.strips[size_t(i)]);
        Axis();
        Header();
        if (p_.refusal && *p_.refusal) Refusal(p_.refusal);
    }

  private:
    // The strips that show stars, one bit each.
    static unsigned StarStrips(const TalomirPicture& p) {
        unsigned strips = 0;
        for (int i = 0; i < p.stripCount && i < kMaxStrips; ++i)
            for (int64_t k = 0; k < p.strips[i].sliceCount; ++k)
                if (p.strips[i].slices[k].stars >= 0) strips |= 1u << i;
        return strips;
    }

    int Col(int64_t sample) const { return SampleColumn(l_, sample, scale_); }

    double TextWidth(const std::string& text, bool bold, double size) {
        fonts_.Use(cr_, bold, size);
        cairo_text_extents_t e;
        cairo_text_extents(cr_, text.c_str(), &e);
        return e.x_advance;
    }

    void Text(const std::string& text, double x, double baseline, bool bold, double size, uint32_t colour,
              double alpha = 1.0) {
        fonts_.Use(cr_, bold, size);
        SetColour(cr_, colour, alpha);
        cairo_move_to(cr_, x, baseline);
        cairo_show_text(cr_, text.c_str());
    }

    // The text, cut at a whole character and ended with "…" when it is wider than `room`.
    std::string Fitted(const std::string& text, bool bold, double size, double room) {
        if (TextWidth(text, bold, size) <= room) return text;
        std::string cut = text;
        while (!cut.empty() && TextWidth(cut + "…", bold, size) > room) {
            // One whole UTF-8 character: its continuation bytes, then its first byte.
            while (!cut.empty() && (uint8_t(cut.back()) & 0xC0) == 0x80) cut.pop_back();
            if (!cut.empty()) cut.pop_back();
        }
        return cut.empty() ? cut : cut + "…";
    }

    // A small label on a dark pill, for texts that lie over the waveform.
    void Tag(const std::string& text, double x, double baseline, double size, uint32_t colour) {
        const double w = TextWidth(text, false, size);
        SetColour(cr_, kSkyTop, 0.78);
        RoundedRectangle(cr_, x - 5, baseline - size - 1, w + 10, size + 6, 4);
        cairo_fill(cr_);
        Text(text, x, baseline, false, size, colour);
    }

    // The night sky, top to bottom, one colour a row, written straight into the image: cairo's gradient
    // costs ten times as much for the same rows.
    void Background() {
        cairo_surface_t* target = cairo_get_target(cr_);
        cairo_surface_flush(target);
        uint8_t* data = cairo_image_surface_get_data(target);
        const int stride = cairo_image_surface_get_stride(target);
        auto channel = [](uint32_t rgb, int shift) { return double((rgb >> shift) & 0xFF); };
        // In bands of 20 rows, each a step of all three channels at once (at most a level or two of each,
        // which the eye does not see): the PNG's rows then repeat the row above except where a band
        // starts, instead of wherever one channel steps, and those rows were a third of what the
        // compressor had to code.
        constexpr int kBand = 20;
        const int bands = std::max(1, (p_.height + kBand - 1) / kBand);
        for (int y = 0; y < p_.height; ++y) {
            const double t = bands > 1 ? double(y / kBand) / (bands - 1) : 0;
            uint32_t pixel = 0xFF000000;
            for (int shift : {16, 8, 0}) {
                const double v =
                    channel(kSkyTop, shift) + t * (channel(kSkyBottom, shift) - channel(kSkyTop, shift));
                pixel |= uint32_t(std::lround(v)) << shift;
            }
            uint32_t* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
            std::fill(row, row + p_.width, pixel);
        }
        cairo_surface_mark_dirty(target);
    }

    void Header() {
        Text(Fitted(p_.title ? p_.title : "", true, 20, l_.plotRight - l_.plotLeft), l_.plotLeft,
             l_.titleBaseline, true, 20, 0xFFFFFF);
        double legendLeft = l_.width;
        // The legend, right-aligned on the subtitle's row: only what the picture shows.
        struct Item {
            const char* text;
            int kind;
        };
        bool envelope = false, threshold = false, groups = false, slices = false;
        for (int i = 0; i < p_.stripCount; ++i) {
            const TalomirPictureStrip& s = p_.strips[i];
            envelope |= s.envelope && s.envelopeCount > 0;
            threshold |= s.hasThreshold != 0;
            groups |= s.shadeGroups && s.sliceCount > 1;
            slices |= s.sliceCount > 0;
        }
        std::vector<Item> items;
        if (envelope) items.push_back({"envelope (dB)", 0});
        if (threshold) items.push_back({"silence threshold", 1});
        if (groups) items.push_back({"speech group", 2});
        if (groups) items.push_back({"pause", 3});
        if (slices) items.push_back({"slice boundary", 4});
        const double size = 12, swatch = 18, gap = 16;
        double x = l_.plotRight;
        const double y = l_.subtitleBaseline;
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            const double w = TextWidth(it->text, false, size);
            // A narrow picture shows as much of the legend as fits, its right end first.
            if (x - w - swatch - 6 < l_.plotLeft) break;
            x -= w;
            Text(it->text, x, y, false, size, kSoftWhite, 0.9);
            x -= swatch + 6;
            const double sy = y - 4;
            switch (it->kind) {
                case 0:
                    SetColour(cr_, 0xFFFFFF, 0.85);
                    cairo_set_line_width(cr_, 1.6);
                    cairo_move_to(cr_, x, sy + 3);
                    cairo_line_to(cr_, x + 6, sy + 3);
                    cairo_line_to(cr_, x + 6, sy - 3);
                    cairo_line_to(cr_, x + 12, sy - 3);
                    cairo_line_to(cr_, x + 12, sy + 1);
                    cairo_line_to(cr_, x + swatch, sy + 1);
                    cairo_stroke(cr_);
                    break;
                case 1:
                    ThresholdStroke(x, x + swatch, sy);
                    break;
                case 2:
                    SetColour(cr_, p_.strips[0].colour, 0.22);
                    cairo_rectangle(cr_, x, sy - 6, swatch, 12);
                    cairo_fill(cr_);
                    break;
                case 3:
                    PauseFill(x, sy - 6, swatch, 12);
                    break;
                case 4:
                    SetColour(cr_, kGold);
                    cairo_rectangle(cr_, std::round(x + swatch / 2), sy - 7, 1, 14);
                    cairo_fill(cr_);
                    break;
            }
            x -= gap;
        }
        legendLeft = x;
        if (p_.subtitle && *p_.subtitle) {
            // The subtitle gives way to the legend when both do not fit.
            Text(Fitted(p_.subtitle, false, 13, legendLeft - 12 - l_.plotLeft), l_.plotLeft,
                 l_.subtitleBaseline, false, 13, kSoftWhite, 0.85);
        }
    }

    void ThresholdStroke(double x0, double x1, double y) {
        const double dashes[] = {7, 4};
        cairo_set_dash(cr_, dashes, 2, 0);
        SetColour(cr_, kPink);
        cairo_set_line_width(cr_, 1.6);
        cairo_move_to(cr_, x0, y);
        cairo_line_to(cr_, x1, y);
        cairo_stroke(cr_);
        cairo_set_dash(cr_, nullptr, 0, 0);
    }

    // A pause: darker, with faint diagonal hatching (a small tile repeated: stroking the hatching line by
    // line under a clip costs more than the whole rest of the picture).
    void PauseFill(double x, double y, double w, double h) {
        if (!hatch_) {
            // Six rows a tile: the same row of hatching comes again within the compressor's 32-KB reach.
            constexpr int kTile = 6;
            cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kTile, kTile);
            cairo_t* t = cairo_create(tile);
            cairo_set_source_rgba(t, 0, 0, 0, 0.32);
            cairo_paint(t);
            SetColour(t, kSoftWhite, 0.16);
            cairo_set_line_width(t, 1);
            for (int d = -kTile; d <= kTile; d += kTile) {
                cairo_move_to(t, d, kTile);
                cairo_line_to(t, d + kTile, 0);
            }
            cairo_stroke(t);
            cairo_destroy(t);
            hatch_ = cairo_pattern_create_for_surface(tile);
            cairo_pattern_set_extend(hatch_, CAIRO_EXTEND_REPEAT);
            cairo_surface_destroy(tile);
        }
        cairo_set_source(cr_, hatch_);
        cairo_rectangle(cr_, x, y, w, h);
        cairo_fill(cr_);
    }

    // Decibels of an envelope value and the plot row that shows them (the floor at the bottom).
    double DbRow(const Band& plot, double db) const {
        const double t = std::clamp((db - dbFloor_) / -dbFloor_, 0.0, 1.0);
        return plot.bottom - 5 - t * (plot.Height() - 10);
    }
    static double Db(double v) { return v > 0 ? 20 * std::log10(v) : -1000; }

    void Strip(const TalomirPictureStrip& s, const StripLayout& sl) {
        const Band& plot = sl.plot;
        const double left = l_.plotLeft, width = l_.PlotWidth();
        SetColour(cr_, 0xFFFFFF, 0.035);
        RoundedRectangle(cr_, left - 1, plot.top, width + 2, plot.Height(), 5);
        cairo_fill(cr_);

        cairo_save(cr_);
        cairo_rectangle(cr_, left, plot.top, width, plot.Height());
        cairo_clip(cr_);

        if (s.shadeGroups) Groups(s, plot);
        SecondGrid(plot);
        const bool envelope = s.envelope && s.envelopeCount > 0 && s.windowSamples > 0;
        if (envelope || s.hasThreshold) {
            // Decibels down to 60 below the loudest window, or 10 below the threshold when it is lower.
            dbFloor_ = -60;
            if (s.hasThreshold && s.threshold > 0)
                dbFloor_ = std::min(dbFloor_, 10 * std::floor(Db(s.threshold) / 10) - 10);
            DbGrid(plot);
        }
        Waveform(s, plot);
        if (envelope) Envelope(s, plot);
        if (s.hasThreshold) Threshold(s, plot);
        cairo_restore(cr_);

        if (s.caption && *s.caption) {
            char peak[48];
            std::snprintf(peak, sizeof peak, peak_ > 0 ? "  ·  peak %.0f dBFS" : "  ·  digital silence",
                          std::round(Db(peak_)) + 0.0);
            Tag(Fitted(std::string(s.caption) + peak, false, 12, width - 26), left + 8, plot.top + 17, 12,
                kSoftWhite);
        }
        Slices(s, sl);
        if (s.hasThreshold) ThresholdLabel(s, plot);
    }

    void Groups(const TalomirPictureStrip& s, const Band& plot) {
        for (int64_t i = 0; i < s.sliceCount;) {
            int64_t j = i;
            while (j + 1 < s.sliceCount && s.slices[j + 1].from == s.slices[j].to) ++j;
            const int x0 = Col(s.slices[i].from), x1 = Col(s.slices[j].to);
            SetColour(cr_, s.colour, 0.09);
            cairo_rectangle(cr_, x0, plot.top, x1 - x0 + 1, plot.Height());
            cairo_fill(cr_);
            if (j + 1 < s.sliceCount) {
                const int p0 = x1 + 1, p1 = Col(s.slices[j + 1].from);
                if (p1 > p0) {
                    PauseFill(p0, plot.top, p1 - p0, plot.Height());
                    const double seconds = double(s.slices[j + 1].from - s.slices[j].to) / p_.sampleRate;
                    char text[32];
                    std::snprintf(text, sizeof text, "%.1f s", seconds);
                    const double w = TextWidth(text, false, 11);
                    if (w + 6 < p1 - p0)
                        Text(text, (p0 + p1 - w) / 2, plot.top + 15, false, 11, kSoftWhite, 0.8);
                }
            }
            i = j + 1;
        }
    }

    double SecondStep() const {
        const double pxPerSecond = l_.PlotWidth() * double(p_.sampleRate) / double(scale_);
        for (double step : {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0})
            if (step * pxPerSecond >= 58) return step;
        return 1200;
    }

    void SecondGrid(const Band& plot) {
        const double step = SecondStep();
        const double seconds = double(scale_) / p_.sampleRate;
        SetColour(cr_, 0xFFFFFF, 0.045);
        for (int k = 1; k * step < seconds; ++k) {
            cairo_rectangle(cr_, Col(int64_t(std::llround(k * step * p_.sampleRate))), plot.top, 1,
                            plot.Height());
        }
        cairo_fill(cr_);
    }

    void DbGrid(const Band& plot) {
        for (int db = 0; db >= dbFloor_; db -= 20) {
            const double y = std::round(DbRow(plot, db)) + 0.5;
            SetColour(cr_, 0xFFFFFF, db == 0 ? 0.07 : 0.05);
            cairo_set_line_width(cr_, 1);
            cairo_move_to(cr_, l_.plotLeft, y);
            cairo_line_to(cr_, l_.plotRight, y);
            cairo_stroke(cr_);
        }
        // The marks stand in the left margin, outside the clip of the plot.
        cairo_save(cr_);
        cairo_reset_clip(cr_);
        // Every 20 dB, or every 40 where the plot is too low for the marks to stand apart.
        const int step = DbRow(plot, -20) - DbRow(plot, 0) >= 14 ? 20 : 40;
        for (int db = 0; db >= dbFloor_; db -= step) {
            char text[16];
            std::snprintf(text, sizeof text, db == 0 ? "0 dB" : "%d", db);
            const double w = TextWidth(text, false, 11);
            Text(text, l_.plotLeft - 8 - w, DbRow(plot, db) + 4, false, 11, kSoftWhite, 0.6);
        }
        cairo_restore(cr_);
    }

    void Waveform(const TalomirPictureStrip& s, const Band& plot) {
        const int columns = l_.PlotWidth();
        const std::vector<Column> stats = ColumnStats(s, columns, scale_);
        float peak = 0;
        for (const Column& c : stats) peak = std::max({peak, -c.low, c.high});
        peak_ = peak;
        // Scaled to its own peak, so that a quiet phrase is still seen, but never beyond 40 dB: a silent
        // recording's noise floor must not fill the strip.
        peak = std::max(peak, 0.01f);
        const double mid = plot.Middle(), half = plot.Height() * 0.46;
        const int used = int(std::min<int64_t>(columns, (s.sampleCount * columns + scale_ - 1) / scale_));
        if (used <= 0) return;
        SetColour(cr_, 0xFFFFFF, 0.08);
        cairo_rectangle(cr_, l_.plotLeft, std::floor(mid), columns, 1);
        cairo_fill(cr_);
        // One span a column on whole pixels, blended straight into the image: through cairo the same
        // boxes cost several times as much, and a polygon of the outline (thousands of steep edges) ten.
        DirectPixels pixels(cr_);
        auto band = [&](auto top, auto bottom, double alpha) {
            for (int c = 0; c < used; ++c) {
                const int y0 =
                    std::max(plot.top,
                             int(std::floor(std::min(mid - 0.5, mid - top(stats[size_t(c)]) / peak * half))));
                const int y1 = std::min(
                    plot.bottom,
                    int(std::ceil(std::max(mid + 0.5, mid - bottom(stats[size_t(c)]) / peak * half))));
                pixels.Blend(l_.plotLeft + c, y0, y1, s.colour, alpha);
            }
        };
        band([](const Column& c) { return double(c.high); }, [](const Column& c) { return double(c.low); },
             0.5);
        band([](const Column& c) { return double(c.rms); }, [](const Column& c) { return -double(c.rms); },
             0.95);
    }

    // Steps on whole pixels: two wide where the windows are wide; where they are a few pixels each (a long
    // phrase) one, and fainter, so that the waveform under them stays readable. The line is connected, so
    // each column holds one run of its pixels, blended straight into the image once (cairo strokes a
    // translucent line of a thousand steps as a union of boxes, a tenth of the picture's time).
    void Envelope(const TalomirPictureStrip& s, const Band& plot) {
        const int columns = l_.PlotWidth();
        const double windowWidth = double(columns) * s.windowSamples / double(scale_);
        const bool dense = windowWidth < 5;
        std::vector<int> lo(static_cast<size_t>(columns) + 1, INT_MAX),
            hi(static_cast<size_t>(columns) + 1, INT_MIN);
        auto cover = [&](int c, int y) {
            if (c < 0 || c >= columns) return;
            lo[size_t(c)] = std::min(lo[size_t(c)], y);
            hi[size_t(c)] = std::max(hi[size_t(c)], y);
        };
        int previous = 0;
        for (int64_t k = 0; k < s.envelopeCount; ++k) {
            const int x0 = Col(k * s.windowSamples) - l_.plotLeft,
                      x1 = Col((k + 1) * s.windowSamples) - l_.plotLeft;
            const double v = std::isfinite(s.envelope[k]) ? s.envelope[k] : 0;
            const int y = int(std::lround(DbRow(plot, std::max(Db(v), dbFloor_ - 1.0))));
            for (int c = x0; c < std::max(x0 + 1, x1); ++c) cover(c, y);
            if (k > 0) cover(x0, previous);  // the step up or down where the window starts
            previous = y;
        }
        DirectPixels pixels(cr_);
        for (int c = 0; c < columns; ++c) {
            int top = lo[size_t(c)], bottom = hi[size_t(c)];
            if (!dense) {
                // Two wide: the run of the next column too (its step stands on both), one row higher.
                top = std::min(top, lo[size_t(c) + 1]) - 1;
                bottom = std::max(bottom, hi[size_t(c) + 1]);
            }
            if (top > bottom) continue;
            pixels.Blend(l_.plotLeft + c, std::max(top, plot.top), std::min(bottom + 1, plot.bottom),
                         0xFFFFFF, dense ? 0.6 : 0.85);
        }
    }

    void Threshold(const TalomirPictureStrip& s, const Band& plot) {
        const double y = std::round(DbRow(plot, Db(s.threshold))) + 0.5;
        ThresholdStroke(l_.plotLeft, l_.plotRight, y);
    }

    // Its label, at the right end of the line, over everything else of the strip.
    void ThresholdLabel(const TalomirPictureStrip& s, const Band& plot) {
        const double y = std::round(DbRow(plot, Db(s.threshold))) + 0.5;
        char text[64];
        std::snprintf(text, sizeof text, "silence threshold %.2g (%.0f dB)", double(s.threshold),
                      Db(s.threshold));
        const double w = TextWidth(text, false, 11);
        Tag(text, l_.plotRight - w - 10, y - 6, 11, kPink);
    }

    void Slices(const TalomirPictureStrip& s, const StripLayout& sl) {
        if (s.sliceCount <= 0) return;
        // Lines: one exact-coloured pixel column at each boundary with a faint glow beside it.
        std::vector<int> columns;
        for (int64_t i = 0; i < s.sliceCount; ++i) {
            columns.push_back(Col(s.slices[i].from));
            columns.push_back(Col(s.slices[i].to));
        }
        std::sort(columns.begin(), columns.end());
        columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
        const double top = sl.numbers.top + 3, height = sl.plot.bottom - top;
        SetColour(cr_, kGold, 0.22);
        for (int c : columns) cairo_rectangle(cr_, c - 1, top, 3, height);
        cairo_fill(cr_);
        SetColour(cr_, kGold);
        for (int c : columns) cairo_rectangle(cr_, c, top, 1, height);
        cairo_fill(cr_);

        // Numbers: centred over their slice, in one row when they all fit, else in two staggered rows.
        const double size = 12;
        struct Label {
            std::string text;
            double x, w;
        };
        std::vector<Label> labels;
        for (int64_t i = 0; i < s.sliceCount; ++i) {
            Label label{std::to_string(i), 0, 0};
            label.w = TextWidth(label.text, true, size);
            label.x = (Col(s.slices[i].from) + Col(s.slices[i].to) + 1) / 2.0 - label.w / 2;
            label.x = std::clamp(label.x, 2.0, l_.width - label.w - 2);
            labels.push_back(std::move(label));
        }
        bool oneRow = true;
        for (size_t i = 1; i < labels.size(); ++i)
            oneRow &= labels[i].x >= labels[i - 1].x + labels[i - 1].w + 3;
        double rowEnd[2] = {-1e9, -1e9};
        for (const Label& label : labels) {
            int row = 0;
            if (!oneRow)
                row = label.x >= rowEnd[0] + 3
                          ? 0
                          : (label.x >= rowEnd[1] + 3 ? 1 : (rowEnd[0] < rowEnd[1] ? 0 : 1));
            rowEnd[row] = label.x + label.w;
            const double baseline = oneRow ? sl.numbers.top + 20 : sl.numbers.top + 13 + 14 * row;
            Text(label.text, label.x, baseline, true, size, kGold);
        }

        if (sl.stars.Height() > 0) Stars(s, sl.stars);
    }

    // One to three stars over each scored slice: earned ones gold, the rest white at a quarter.
    void Stars(const TalomirPictureStrip& s, const Band& band) {
        static const char* kStar = "\xE2\x98\x85";  // ★
        for (int64_t i = 0; i < s.sliceCount; ++i) {
            const int stars = s.slices[i].stars;
            if (stars < 0) continue;
            const double x0 = Col(s.slices[i].from), x1 = Col(s.slices[i].to);
            const double room = x1 - x0 - 2;
            double size = std::min(16.0, room / 3 / 0.84);
            const double baseline = band.bottom - 5;
            if (size >= 7) {
                const double w = TextWidth(kStar, false, size);
                double x = (x0 + x1) / 2 - 1.5 * w;
                for (int k = 0; k < 3; ++k, x += w)
                    Text(kStar, x, baseline, false, size, k < stars ? kGold : 0xFFFFFF,
                         k < stars ? 1.0 : 0.25);
            } else {
                // Too narrow for three: the count and one star.
                const std::string text = std::to_string(std::clamp(stars, 0, 3)) + kStar;
                size = 10;
                const double w = TextWidth(text, false, size);
                Text(text, (x0 + x1 - w) / 2, baseline, false, size, kGold);
            }
        }
    }

    void Axis() {
        const Band& a = l_.axis;
        const double step = SecondStep();
        const double seconds = double(scale_) / p_.sampleRate;
        SetColour(cr_, 0xFFFFFF, 0.35);
        cairo_rectangle(cr_, l_.plotLeft, a.top + 2, l_.PlotWidth(), 1);
        cairo_fill(cr_);
        const double minor = step / (step == 15.0 ? 3 : (std::fmod(step, 2) == 0 || step == 0.2 ? 4 : 5));
        SetColour(cr_, 0xFFFFFF, 0.3);
        for (int k = 0; k * minor <= seconds; ++k)
            cairo_rectangle(cr_, Col(int64_t(std::llround(k * minor * p_.sampleRate))), a.top + 3, 1, 3);
        cairo_fill(cr_);
        for (int k = 0; k * step <= seconds + 1e-9; ++k) {
            const int x = Col(int64_t(std::llround(k * step * p_.sampleRate)));
            SetColour(cr_, 0xFFFFFF, 0.7);
            cairo_rectangle(cr_, x, a.top + 3, 1, 6);
            cairo_fill(cr_);
            const std::string text = SecondsLabel(k * step, step);
            const double w = TextWidth(text, false, 12);
            const double tx = std::clamp(x - w / 2, 2.0, l_.width - w - 2);
            Text(text, tx, a.top + 23, false, 12, kSoftWhite, 0.9);
        }
    }

    void Refusal(const std::string& text) {
        std::vector<std::string> lines;
        for (size_t at = 0; at <= text.size();) {
            const size_t end = std::min(text.find('\n', at), text.size());
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        double w = 0;
        for (size_t i = 0; i < lines.size(); ++i)
            w = std::max(w, TextWidth(lines[i], i == 0, i == 0 ? 24 : 15));
        w = std::min(w + 56, l_.width - 20.0);
        const double h = 34 + 28 + 22 * double(lines.size() - 1);
        const Band& plot = l_.strips[0].plot;
        const double x = (l_.width - w) / 2, y = std::max(double(plot.top), plot.Middle() - h / 2);
        SetColour(cr_, kCard, 0.96);
        RoundedRectangle(cr_, x, y, w, h, 14);
        cairo_fill_preserve(cr_);
        SetColour(cr_, kPink, 0.9);
        cairo_set_line_width(cr_, 2);
        cairo_stroke(cr_);
        double baseline = y + 40;
        for (size_t i = 0; i < lines.size(); ++i) {
            const bool first = i == 0;
            const double lw = TextWidth(lines[i], first, first ? 24 : 15);
            Text(lines[i], (l_.width - lw) / 2, baseline, first, first ? 24 : 15, first ? kPink : 0xFFFFFF);
            baseline += first ? 30 : 22;
        }
    }

    cairo_t* cr_;
    const TalomirPicture& p_;
    const Fonts& fonts_;
    Layout l_;
    int64_t scale_ = 0;
    double dbFloor_ = -60;
    float peak_ = 0;  // the largest absolute sample of the strip drawn last
    cairo_pattern_t* hatch_ = nullptr;
};

// The image's memory: a mapping of its own, asked for in huge pages where the system has them (a few page
// faults for a 1600 x 500 image instead of eight hundred, which cost more than a third of the whole
// preparation), freed with the image. `touch` has its pages given to the process now rather than as they
// are first drawn on.
cairo_surface_t* NewCanvas(int width, int height, bool touch) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    if (stride <= 0) return cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    constexpr size_t kHuge = size_t(2) << 20;
    const size_t bytes = size_t(stride) * size_t(height);
    // Room to start on a huge page's boundary.
    const size_t size = (bytes + kHuge - 1) / kHuge * kHuge + kHuge;
    void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    struct Mapping {
        void* base;
        size_t size;
    };
    auto mapping = std::make_unique<Mapping>(Mapping{base, size});
    uint8_t* data =
        reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(base) + kHuge - 1) & ~(kHuge - 1));
    madvise(data, size - size_t(data - static_cast<uint8_t*>(base)), MADV_HUGEPAGE);
    // Fresh pages read as zero: one write in each is enough to have it, where the system cannot be asked
    // for them all at once.
#ifdef MADV_POPULATE_WRITE
    if (touch && madvise(data, bytes, MADV_POPULATE_WRITE) == 0) touch = false;
#endif
    if (touch)
        for (size_t at = 0; at < bytes; at += 4096) data[at] = 0;
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, width, height, stride);
    static cairo_user_data_key_t key;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
        cairo_surface_set_user_data(surface, &key, mapping.get(), [](void* p) {
            const std::unique_ptr<Mapping> m(static_cast<Mapping*>(p));
            munmap(m->base, m->size);
        }) == CAIRO_STATUS_SUCCESS) {
        mapping.release();  // now the image's
        return surface;
    }
    cairo_surface_destroy(surface);
    munmap(base, size);
    return cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
}

// The image of the next picture, made ahead by the preparation: a fresh image's pages are given to the
// process as they are first written, and while the tool writes its other files (many page faults of its
// own on other threads) each of those waits its turn; written ahead, they are there. One image at most;
// a picture drawn leaves its image there for the next one.
std::mutex canvasLock;
cairo_surface_t* canvas = nullptr;

// The prepared image when its size fits, else a new one.
cairo_surface_t* TakeCanvas(int width, int height) {
    {
        std::lock_guard<std::mutex> hold(canvasLock);
        cairo_surface_t* ready = std::exchange(canvas, nullptr);
        if (ready && cairo_image_surface_get_width(ready) == width &&
            cairo_image_surface_get_height(ready) == height)
            return ready;
        if (ready) cairo_surface_destroy(ready);
    }
    return NewCanvas(width, height, false);
}

// A drawn image kept for the next picture of its size (every picture paints all of its rows first).
void KeepCanvas(cairo_surface_t* surface) {
    std::lock_guard<std::mutex> hold(canvasLock);
    if (!canvas && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
        canvas = surface;
    else
        cairo_surface_destroy(surface);
}

void SetError(char* error, size_t size, const std::string& text) {
    if (!error || size == 0) return;
    std::snprintf(error, size, "%s", text.c_str());
}

std::string Check(const TalomirPicture* p) {
    if (!p) return "no picture";
    if (p->abi != TALOMIR_PICTURE_ABI) return "the picture module does not match this talomir-cli";
    if (p->width < kMinWidth || p->width > kMaxWidth || p->height < kMinHeight || p->height > kMaxHeight)
        return "picture size out of range";
    if (p->stripCount < 1 || p->stripCount > kMaxStrips || !p->strips) return "a picture has 1 to 4 strips";
    if (p->sampleRate <= 0 || !p->write) return "incomplete picture request";
    for (int i = 0; i < p->stripCount; ++i) {
        const TalomirPictureStrip& s = p->strips[i];
        if (s.sampleCount < 0 || (s.sampleCount > 0 && !s.samples) || (s.sliceCount > 0 && !s.slices) ||
            s.sliceCount < 0 || (s.envelopeCount > 0 && !s.envelope))
            return "incomplete picture strip";
    }
    return "";
}

}  // namespace
}  // namespace picture

extern "C" __attribute__((visibility("default"))) void TalomirPrepareRoundPicture(const char* fontFile,
                                                                                  const char* boldFontFile,
                                                                                  int width, int height) {
    using namespace picture;
    try {
        if (width >= kMinWidth && width <= kMaxWidth && height >= kMinHeight && height <= kMaxHeight) {
            cairo_surface_t* made = NewCanvas(width, height, true);
            std::lock_guard<std::mutex> hold(canvasLock);
            if (canvas) cairo_surface_destroy(canvas);
            canvas = made;
        }
        const Fonts& fonts = Fonts::Get(fontFile, boldFontFile);
        // The texts of a picture at their sizes, drawn once: cairo keeps the glyphs it rendered.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 64, 32);
        cairo_t* cr = cairo_create(surface);
        // The glyphs of each size that every picture shows: the title's figures and words, the fixed texts
        // of the subtitle, legend and captions, the slice numbers, the decibel and second marks.
        const struct {
            bool bold;
            double size;
            const char* text;
        } kinds[] = {
            {true, 20, "0123456789.,· abcdefghiklmnoprstuvwxy"},
            {false, 13, "0123456789.,:; RSabcdefghiklmnopqrstuvwxy"},
            {false, 12, "0123456789.,·() abcdefghiklmnopqrstuvwxyBdFS"},
            {true, 12, "0123456789"},
            {false, 11, "0123456789.-() abcdehilnorstBdF"},
        };
        for (const auto& kind : kinds) {
            fonts.Use(cr, kind.bold, kind.size);
            cairo_move_to(cr, 0, 20);
            cairo_show_text(cr, kind.text);
        }
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    } catch (...) {
        // Only a head start: the picture itself reports what goes wrong.
    }
}

extern "C" __attribute__((visibility("default"))) int TalomirDrawRoundPicture(const TalomirPicture* p,
                                                                              char* error, size_t errorSize) {
    using namespace picture;
    try {
        if (const std::string bad = Check(p); !bad.empty()) {
            SetError(error, errorSize, bad);
            return 1;
        }
        cairo_surface_t* surface = TakeCanvas(p->width, p->height);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            SetError(error, errorSize, "cannot make a picture of that size");
            return 1;
        }
        std::string failure;
        {
            const Fonts& fonts = Fonts::Get(p->fontFile, p->boldFontFile);
            cairo_t* cr = cairo_create(surface);
            Painter(cr, *p, fonts).Paint();
            if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
                failure = std::string("drawing failed: ") + cairo_status_to_string(cairo_status(cr));
            cairo_destroy(cr);
        }
        if (failure.empty()) {
            cairo_surface_flush(surface);
            const std::vector<uint8_t> png = Png::EncodeRows(p->width, p->height, Png::Layout::Xrgb32,
                                                             cairo_image_surface_get_data(surface),
                                                             cairo_image_surface_get_stride(surface));
            if (png.empty())
                failure = "the picture could not be encoded";
            else if (p->write(p->writeContext, png.data(), png.size()) == 0)
                failure = "the picture could not be written";
        }
        KeepCanvas(surface);
        if (!failure.empty()) {
            SetError(error, errorSize, failure);
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        SetError(error, errorSize, std::string("the picture could not be drawn: ") + e.what());
    } catch (...) {
        SetError(error, errorSize, "the picture could not be drawn");
    }
    return 1;
}
