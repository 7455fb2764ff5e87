// Keeps a wrapped text's lines of even length: when its words need more than one line, its rectangle is
// narrowed (about its pivot) to the least width that still holds them in as many lines, so that no last
// line is left with a single short word. The width given by whoever laid the text out stays its limit:
// a width set from outside (a new layout) is taken as the new limit. Texts with explicit line breaks are
// left as they are. Works on a rectangle whose width is its own (pinned horizontal anchors).
//
// Main thread only.
#pragma once

#include <string>

#include "platform/Scene.h"

class Text;

class BalancedLines : public Component {
  public:
    // The least width holding `text` in as many lines as `limit` does (`limit` when it fits on one).
    static float BalancedWidth(const Text& text, float limit);

    void Awake() override { Balance(); }
    void LateUpdate() override { Balance(); }
    // Rebalances now if the words or the limit changed.
    void Balance();

  private:
    std::string words_;
    float fontSize_ = 0.f;
    float limit_ = -1.f;
    float set_ = -1.f;
};
