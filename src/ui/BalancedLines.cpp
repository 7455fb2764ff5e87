#include "ui/BalancedLines.h"

#include <cmath>

#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

float BalancedLines::BalancedWidth(const Text& text, float limit) {
    const size_t lines = text.Lines(limit).size();
    if (lines < 2 || text.text.find('\n') != std::string::npos) return limit;
    // The count of lines only grows as the width shrinks: the least width keeping it, to a unit.
    float lo = 0.f, hi = limit;
    while (hi - lo > 1.f) {
        const float mid = (lo + hi) * 0.5f;
        if (text.Lines(mid).size() <= lines)
            hi = mid;
        else
            lo = mid;
    }
    // A unit of room, so that rounding in the raster never breaks the last word off again.
    return std::min(limit, std::ceil(hi) + 1.f);
}

void BalancedLines::Balance() {
    auto* text = gameObject()->GetComponent<Text>();
    auto* rt = gameObject()->GetComponent<RectTransform>();
    if (!text || !rt) return;
    const glm::vec2 size = rt->sizeDelta();
    // A width other than the one set here came from the layout: it is the new limit.
    if (size.x != set_) limit_ = size.x;
    if (text->text == words_ && text->fontSize == fontSize_ && size.x == set_) return;
    words_ = text->text;
    fontSize_ = text->fontSize;
    set_ = BalancedWidth(*text, limit_);
    if (set_ != size.x) rt->SetSizeDelta({set_, size.y});
}
