// Layout: a vertical stack of children and size fitting, enough for scroll lists whose entries are texts
// of any length (the donation panel's bars).
//
// Canvas::Layout runs LayoutTree over its tree before hit tests and drawing: children first, so a parent
// that fits its content sees its children's final sizes.
//
// Main thread only.
#pragma once

#include <glm/vec4.hpp>

#include "platform/Scene.h"

// Overrides what a child reports to a layout group.
class LayoutElement : public Component {
  public:
    float minHeight = -1;        // < 0: not set
    float preferredHeight = -1;  // < 0: not set
    bool ignoreLayout = false;
};

// Stacks the active children from the top down, each at its preferred height, across the full width
// (minus padding); with `fitHeight` the group's own rectangle takes the stack's height (a content
// rectangle that grows with its children).
class VerticalLayoutGroup : public Component {
  public:
    glm::vec4 padding{0.f};  // left, right, top, bottom
    float spacing = 0.f;
    bool controlChildWidth = true;
    bool fitHeight = true;

    // The stack's height: padding, children and spacing.
    float PreferredHeight();
    void Apply();
};

// The height an object asks of a layout: a LayoutElement's value, a layout group's stack, a text's
// wrapped height at the object's width, or else its rectangle's height.
float PreferredHeightOf(GameObject* object);

void LayoutTree(GameObject* root);
