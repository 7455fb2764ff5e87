// UI rectangles: the 2D placement of a UI element inside its parent's rectangle.
//
// A RectTransform sits on a scene object and drives that object's Transform: its local x and y follow from
// the anchors, the pivot and the anchored position inside the parent's rectangle; z, rotation and scale
// stay the Transform's own (`transform()->localScale`, `localRotation`). Units are those of the parent's
// local space; under the root surface (Canvas) that is UI units of the 1080 x 1920 reference.
//
//   anchors      where in the parent's rectangle (0..1 of its size) the element's corners are pinned;
//                min == max pins a point, min != max stretches with the parent
//   pivot        the point of the element's own rectangle (0..1) that sits at the anchored position and
//                around which it scales and rotates
//   anchoredPosition  the pivot's offset from the anchor reference point
//   sizeDelta    the element's size minus the anchors' span; for pinned anchors, the size itself
//   offsetMin/Max     the bottom-left and top-right corners relative to their anchors
//
// The derived local position is written whenever a value changes here; code that re-parents the object
// through GameObject::SetParent, or changes a parent's size, is covered because every reader that needs
// world placement (hit tests, drawing) calls SyncChain() or walks the tree with Sync().
//
// Main thread only.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/Scene.h"

// A rectangle by its bottom-left corner and size.
struct UIRect {
    float x = 0, y = 0, width = 0, height = 0;
    glm::vec2 min() const { return {x, y}; }
    glm::vec2 max() const { return {x + width, y + height}; }
    glm::vec2 size() const { return {width, height}; }
    glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Minimum inclusive, maximum exclusive: a point on the left or bottom edge is inside, on the right or
    // top edge is not.
    bool Contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
};

class RectTransform : public Component {
  public:
    glm::vec2 anchorMin() const { return anchorMin_; }
    glm::vec2 anchorMax() const { return anchorMax_; }
    glm::vec2 pivot() const { return pivot_; }
    glm::vec2 anchoredPosition() const { return anchoredPosition_; }
    glm::vec2 sizeDelta() const { return sizeDelta_; }
    glm::vec2 offsetMin() const { return anchoredPosition_ - sizeDelta_ * pivot_; }
    glm::vec2 offsetMax() const { return anchoredPosition_ + sizeDelta_ * (glm::vec2(1.f) - pivot_); }

    void SetAnchorMin(glm::vec2 v);
    void SetAnchorMax(glm::vec2 v);
    void SetAnchors(glm::vec2 min, glm::vec2 max);
    // Moves the pivot; the rectangle moves with it (the anchored position is kept).
    void SetPivot(glm::vec2 v);
    void SetAnchoredPosition(glm::vec2 v);
    void SetSizeDelta(glm::vec2 v);
    void SetOffsetMin(glm::vec2 v);
    void SetOffsetMax(glm::vec2 v);
    // Sets the size itself, whatever the anchors span.
    void SetSize(glm::vec2 size);
    // One line for the common case: pinned anchors at `anchor`, pivot, position and size.
    void Place(glm::vec2 anchor, glm::vec2 pivot, glm::vec2 position, glm::vec2 size);
    // Stretches over the whole parent (anchors 0..1, zero offsets).
    void Fill();

    // The element's rectangle in its own local space (the pivot at the origin).
    UIRect rect() const;
    glm::vec2 size() const { return rect().size(); }
    // The parent's rectangle, or nullptr-like zero rectangle when the parent has no RectTransform.
    RectTransform* parentRect() const;

    // When set, the rectangle is kept over the whole root surface it is drawn on, whatever its parent
    // (full-screen tints such as a label's hider). Sync() recomputes the anchored position and size.
    bool coverSurface = false;

    // Writes the derived local x and y of this element (its parents must be synced for coverSurface).
    void Sync();
    // Syncs every ancestor with a RectTransform, top first, then this one.
    void SyncChain();

    // Re-parents the object; with worldPositionStays the world placement is kept by adjusting the
    // anchored position (and scale), else the local values are kept.
    void SetParent(GameObject* parent, bool worldPositionStays = true);
    // Moves the pivot to a world point (z ignored) by setting the anchored position.
    void SetWorldPosition(const glm::vec3& world);

    // World corners (bottom-left, top-left, top-right, bottom-right), as Transform world space.
    void GetWorldCorners(glm::vec3 out[4]);
    // Maps a world point into this rectangle's local space (z ignored, plane z = 0 of the rectangle).
    glm::vec2 WorldToLocal(glm::vec3 world);
    // True when the world point lies inside the rectangle (min inclusive, max exclusive).
    bool ContainsWorldPoint(glm::vec3 world);

  private:
    void Changed();

    glm::vec2 anchorMin_{0.5f};
    glm::vec2 anchorMax_{0.5f};
    glm::vec2 pivot_{0.5f};
    glm::vec2 anchoredPosition_{0.f};
    glm::vec2 sizeDelta_{100.f};
};

// Maps a world point into the plane z = 0 of the space `localToWorld` maps from, along the world z axis.
// False (and NaN) when that plane is edge-on.
bool WorldToPlane(const glm::mat4& localToWorld, glm::vec3 world, glm::vec2& out);

// The RectTransform of a scene object, added when it has none.
RectTransform* EnsureRect(GameObject* object);
