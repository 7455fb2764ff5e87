#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Canvas.h"

namespace {
std::unique_ptr<TextBackend>& BackendSlot() {
    static std::unique_ptr<TextBackend> backend = std::make_unique<HeadlessTextBackend>();
    return backend;
}
}  // namespace

// The lead byte gives the length: 0xD0 shifted right by 5 is 6, so 2 bytes. A stray byte counts as
// 1, so loops keep advancing, and a sequence cut off by the end of the string is shortened to the
// bytes left. `i` must be below s.size(), as s[i] is read first.
size_t Utf8Step(std::string_view s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    return std::min(n, s.size() - i);
}

size_t Utf8Length(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); i += Utf8Step(s, i)) ++n;
    return n;
}

void Text::SetBackend(std::unique_ptr<TextBackend> backend) {
    // Null brings the headless backend back, so backend() has an object to return.
    BackendSlot() = backend ? std::move(backend) : std::make_unique<HeadlessTextBackend>();
    ++backendGeneration;
}

TextBackend& Text::backend() {
    return *BackendSlot();
}

// ------------------------------------------------------------------------------------------- Headless

float HeadlessTextBackend::Width(std::string_view utf8, float size) {
    float w = 0;
    for (size_t i = 0; i < utf8.size(); i += Utf8Step(utf8, i))
        w += utf8[i] == ' ' ? 0.3f * size : 0.55f * size;
    return w;
}

std::shared_ptr<UIImageData> HeadlessTextBackend::Rasterise(const std::vector<std::string>& lines,
                                                            float pixelSize, float align) {
    float lineH = LineHeight(pixelSize);
    float maxW = 0;
    for (const auto& l : lines) maxW = std::max(maxW, Width(l, pixelSize));
    // At least 1 by 1 pixel, so blank lines still give an image.
    int w = std::max(1, int(std::ceil(maxW))), h = std::max(1, int(std::ceil(lineH * float(lines.size()))));
    auto img = std::make_shared<UIImageData>(w, h);
    for (size_t li = 0; li < lines.size(); ++li) {
        const std::string& l = lines[li];
        float x = (maxW - Width(l, pixelSize)) * align;
        // At size 20 the line height is 23.4, so the boxes of the second line cover rows 27 to 41.
        int y0 = int(float(li) * lineH + 0.2f * pixelSize), y1 = int(float(li) * lineH + 0.95f * pixelSize);
        for (size_t i = 0; i < l.size(); i += Utf8Step(l, i)) {
            float adv = l[i] == ' ' ? 0.3f * pixelSize : 0.55f * pixelSize;
            if (l[i] != ' ') {
                // A box a little narrower than the advance stands for the glyph.
                for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
                    for (int px = int(x + 0.08f * pixelSize); px < int(x + adv - 0.08f * pixelSize); ++px) {
                        if (px < 0 || px >= w) continue;
                        uint8_t* p = &img->rgba[(size_t(y) * size_t(w) + size_t(px)) * 4];
                        p[0] = p[1] = p[2] = p[3] = 255;
                    }
            }
            x += adv;
        }
    }
    return img;
}

// ------------------------------------------------------------------------------------------- Text

std::vector<std::string> Text::Lines(float width) const {
    TextBackend& b = backend();
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!wrap && ellipsis && width > 0.f && b.Width(para, fontSize) > width) {
            // As many whole code points as fit before the ellipsis (none when not even it fits).
            static constexpr std::string_view kEllipsis = "\u2026";
            std::string cut;
            for (size_t k = 0; k < para.size(); k += Utf8Step(para, k)) {
                std::string next = cut + para.substr(k, Utf8Step(para, k));
                if (b.Width(next + std::string(kEllipsis), fontSize) > width) break;
                cut = std::move(next);
            }
            while (!cut.empty() && cut.back() == ' ') cut.pop_back();
            out.push_back(cut + std::string(kEllipsis));
        } else if (!wrap || width <= 0.f || b.Width(para, fontSize) <= width) {
            out.push_back(para);
        } else {
            // Greedy: as many words as fit; a word wider than the line is cut between code points.
            std::string line;
            size_t i = 0;
            while (i < para.size()) {
                size_t sp = para.find(' ', i);
                std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
                std::string candidate = line.empty() ? word : line + " " + word;
                if (b.Width(candidate, fontSize) <= width) {
                    line = candidate;
                } else {
                    if (!line.empty()) out.push_back(line);
                    line.clear();
                    // The word alone, cut if needed: a path after its last "/" that fits (a folder on
                    // one line, the name on the next), anything else between code points.
                    std::string piece;
                    for (size_t k = 0; k < word.size(); k += Utf8Step(word, k)) {
                        const std::string point = word.substr(k, Utf8Step(word, k));
                        std::string next = piece + point;
                        if (!piece.empty() && b.Width(next, fontSize) > width) {
                            const size_t slash = piece.rfind('/');
                            if (slash != std::string::npos && slash > 0 && slash + 1 < piece.size() &&
                                b.Width(piece.substr(slash + 1) + point, fontSize) <= width) {
                                out.push_back(piece.substr(0, slash + 1));
                                piece = piece.substr(slash + 1) + point;
                            } else {
                                out.push_back(piece);
                                piece = point;
                            }
                        } else {
                            piece = next;
                        }
                    }
                    line = piece;
                }
                if (sp == std::string::npos) break;
                i = sp + 1;
            }
            out.push_back(line);
        }
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return out;
}

float Text::preferredWidth() const {
    float w = 0;
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        w = std::max(
            w, backend().Width(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start),
                               fontSize));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return w;
}

float Text::PreferredHeight(float width) const {
    // Lines() would return one empty line here, so without this check an empty text would still
    // take up a line's height.
    if (text.empty()) return 0.f;
    return float(Lines(width).size()) * backend().LineHeight(fontSize) * lineSpacing;
}

void Text::Emit(UIDrawList& list, const glm::mat4& m, float alpha) {
    if (text.empty()) return;
    UIRect r = rectTransform()->rect();
    // Rasterised at the surface's pixels per unit; the element's own scale (labels animate it) stretches
    // the quad instead of asking for a new raster every frame of an animation.
    float scale = std::max(Canvas::scaleFactor(), 1e-3f);
    int column = int(alignment) % 3;
    int row = int(alignment) / 3;
    float align = column * 0.5f;
    RasterKey key{text,        fontSize, r.width,  int(alignment),   scale,
                  lineSpacing, wrap,     ellipsis, backendGeneration};
    if (!(key == rasterKey_) || !raster_) {
        rasterKey_ = std::move(key);
        // lineSpacing other than 1 is approximated by the backend's spacing; layout uses it exactly.
        raster_ = backend().Rasterise(Lines(r.width), fontSize * scale, align);
        ++rasterCount;
    }
    if (!raster_) return;
    float w = float(raster_->width) / scale, h = float(raster_->height) / scale;
    float x = r.x + (r.width - w) * align;
    float y = row == 0 ? r.y + r.height - h : row == 1 ? r.y + (r.height - h) * 0.5f : r.y;
    UIQuad q;
    glm::vec2 c[4] = {{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}};
    for (int i = 0; i < 4; ++i) q.corners[i] = glm::vec2(m * glm::vec4(c[i], 0.f, 1.f));
    q.color = color * tint;
    q.color.a *= alpha;
    q.image = raster_;
    q.material = material;
    q.source = this;
    list.quads.push_back(std::move(q));
}
