// A headless UI scene for tests: a Canvas at a chosen screen size and helpers that make rectangles and
// images under it, with scripted pointer input.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/Headless.h"
#include "platform/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "util/Globals.h"

class UIFixture : public ::testing::Test {
  protected:
    explicit UIFixture(glm::vec2 screen = {1080, 1920}) : screen_(screen) {}

    void SetUp() override {
        Input::Reset();
        Canvas::SetScreenSize(screen_);
        Canvas::SetRenderBackend(nullptr);
        Text::SetBackend(nullptr);
    }
    void TearDown() override {
        rt.scene().Teardown();
        Globals::canvas = nullptr;
        Input::Reset();
    }

    // Builds the scene: a root "Canvas", then `build` adds the rest.
    void Build(const std::function<void(Scene&, GameObject* canvas)>& build = {}) {
        rt.Load([&](Scene& s) {
            canvasObject = s.CreateObject("Canvas");
            canvas = canvasObject->AddComponent<Canvas>();
            if (build) build(s, canvasObject);
        });
        Globals::canvas = canvas;
    }

    // A rectangle pinned at the surface point `center` (UI units from the parent's centre) with an image.
    GameObject* Box(const std::string& name, GameObject* parent, glm::vec2 center, glm::vec2 size,
                    bool image = true) {
        GameObject* o = rt.scene().CreateObject(name, parent);
        auto* r = o->AddComponent<RectTransform>();
        r->Place({0.5f, 0.5f}, {0.5f, 0.5f}, center, size);
        if (image) o->AddComponent<Image>();
        return o;
    }

    // The screen pixel of a surface point (UI units from the centre).
    glm::vec2 Px(glm::vec2 surface) const { return canvas->SurfaceToScreen(surface); }

    void Click(glm::vec2 surface) {
        HeadlessInput::Click(Px(surface));
        rt.Step();
    }
    void Press(glm::vec2 surface) {
        HeadlessInput::Press(Px(surface));
        rt.Step();
    }
    void Release(glm::vec2 surface) {
        HeadlessInput::Release(Px(surface));
        rt.Step();
    }

    glm::vec2 screen_;
    HeadlessRuntime rt;
    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
};
