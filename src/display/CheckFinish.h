// The finish marker: a gold ring one unit past the track's end (the original's strip or the row of
// imitations, whichever reaches farther: Spectre keeps it there) that fades in with a flickering halo
// once every slice has a solve, and disappears at the final view or a new round. It writes "_Glow" and
// "_Alpha" into its renderer's shared material.
//
// The object must be active when the scene loads: the marker hides itself before its first frame. Show
// starts the show task (fade in over 0.1 s, halo over 0.6 s, both counted from `delay` on); a Show while
// that task runs is ignored. Hide also ends a running show task and empties its handle, so a later Show
// works again (deactivating the object would otherwise kill the task with its handle still set, and the
// marker would never show again in that run). Main thread only.
#pragma once

#include <memory>

#include "platform/Renderer.h"
#include "platform/Scene.h"

class CheckFinish : public Component {
  public:
    // The renderer's shared material (not a copy).
    std::shared_ptr<Material> mat;
    // Flicker of this frame, 0.8..1.
    float glow = 0;
    // Opacity written to "_Alpha", 0..1.
    float alpha = 0;
    // Scale of the halo written to "_Glow", 0..1.
    float glowFactor = 0;
    // The show task; Show requests are ignored while it is set.
    TaskHandle cor_ShowHide;

    void Start() override;
    void Update() override;
    void OnDisable() override;

    void Show(float delay);
    void Hide();

  private:
    Task ShowTask(float delay);
};
