#include "scene/BrowserButtons.h"

#include <iterator>
#include <vector>

#include "platform/ui/RectTransform.h"
#include "scene/GameController.h"
#include "scene/SceneKit.h"
#include "ui/MenuButton.h"

namespace {

std::optional<bool> g_forced;

// Puts the buttons where the top bar's state wants them (the settings screen switches the tips, and the
// bar with them, at any time).
class BrowserButtonsPlace : public Component {
  public:
    Ref<GameObject> topBar;
    std::vector<Ref<RectTransform>> buttons;

    void LateUpdate() override {
        const bool bar = topBar && topBar->activeSelf();
        if (placedWithBar_ == bar) return;
        placedWithBar_ = bar;
        for (size_t k = 0; k < buttons.size(); ++k) {
            if (!buttons[k]) continue;
            const float x = bar ? BrowserButtons::kBarX[k] : BrowserButtons::kCornerX[k];
            buttons[k]->Place({bar ? 1.f : 0.f, 1.f}, {0.5f, 0.5f}, {x, BrowserButtons::kY},
                              {BrowserButtons::kSize, BrowserButtons::kSize});
        }
    }

  private:
    std::optional<bool> placedWithBar_;
};

}  // namespace

bool BrowserButtons::RunsInBrowser() {
    if (g_forced) return *g_forced;
#if defined(__EMSCRIPTEN__)
    return true;
#else
    return false;
#endif
}

void BrowserButtons::SetRunsInBrowserForTests(std::optional<bool> inBrowser) {
    g_forced = inBrowser;
}

void BrowserButtons::Build(Scene& s, GameObject* canvas) {
    if (!RunsInBrowser() || !canvas) return;
    struct Button {
        const char* name;
        const char* glyph;
        void (GameController::*action)();
    };
    const Button buttons[] = {{"Browser_Keys", "⌨", &GameController::ShowKeys},
                              {"Browser_Screenshot", "◉", &GameController::TakeScreenshot}};
    auto* place = s.CreateObject("BrowserButtons", canvas)->AddComponent<BrowserButtonsPlace>();
    place->topBar = Ref<GameObject>(canvas->FindChild("TopBar"));
    for (size_t k = 0; k < std::size(buttons); ++k) {
        const Button& b = buttons[k];
        const scenekit::ButtonLook look{
            .round = true, .size = {kSize, kSize}, .glyphs = {b.glyph}, .glyphSize = 60.f};
        MenuButton* button = scenekit::MakeButton(s, canvas, b.name, {kBarX[k], kY}, look);
        place->buttons.emplace_back(button->gameObject()->GetComponent<RectTransform>());
        // The controller is made later in the scene: found when clicked.
        button->OnClick.AddListener([action = b.action] {
            if (GameController::main) (GameController::main->*action)();
        });
    }
    place->LateUpdate();
}
