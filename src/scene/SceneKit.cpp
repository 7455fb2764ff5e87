#include "scene/SceneKit.h"

#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "ui/Lang.h"
#include "ui/MenuButton.h"
#include "ui/UI_LabelEasing.h"

namespace scenekit {

namespace {

// Shapes shared by every button (white; the images tint them).
const std::shared_ptr<Sprite>& CircleSprite() {
    // Created at the first call and kept for the rest of the program; later buttons copy the
    // shared pointer instead of making the shape again.
    static const auto sprite = Sprite::Circle(256, 4, 0.3f, 1.f);
    return sprite;
}
const std::shared_ptr<Sprite>& RoundedSprite() {
    static const auto sprite = Sprite::RoundedRect(40, 3, 0.3f, 1.f);
    return sprite;
}
const std::shared_ptr<Sprite>& CardSprite() {
    static const auto sprite = Sprite::RoundedRect(48);
    return sprite;
}

// Fill at 12 % and outline at 40 % come from one image: the sprite's fill is 0.3 of its outline.
constexpr glm::vec4 kFillNormal{1.f, 1.f, 1.f, 0.4f};
// Alpha scales fill and outline together: 0.62 gives an outline at 62 % and a fill at 0.3 × 0.62,
// about 19 %.
constexpr glm::vec4 kFillPressed{1.f, 1.f, 1.f, 0.62f};
constexpr glm::vec4 kFillDisabled{1.f, 1.f, 1.f, 0.14f};

}  // namespace

GameObject* Node(Scene& s, GameObject* parent, const std::string& name, glm::vec2 at, glm::vec2 size) {
    GameObject* o = s.CreateObject(name, parent);
    o->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0.5f, 0.5f}, at, size);
    return o;
}

Text* AddText(Scene& s, GameObject* parent, const std::string& name, glm::vec2 at, glm::vec2 size,
              float fontSize, const std::string& en, const std::string& ru, TextAnchor alignment,
              glm::vec4 color) {
    GameObject* o = Node(s, parent, name, at, size);
    auto* text = o->AddComponent<Text>();
    text->fontSize = fontSize;
    text->alignment = alignment;
    text->color = color;
    text->text = en;
    if (!en.empty() || !ru.empty()) {
        o->AddComponent<Lang>()->SetWords(en, ru);
    }
    return text;
}

MenuButton* MakeButton(Scene& s, GameObject* parent, const std::string& name, glm::vec2 at,
                       const ButtonLook& look) {
    GameObject* o = Node(s, parent, name, at, look.size);
    auto* fill = o->AddComponent<Image>();
    fill->sprite = look.round ? CircleSprite() : RoundedSprite();
    fill->type = look.round ? Image::Type::Simple : Image::Type::Sliced;
    fill->color = kFillNormal;

    auto* button = o->AddComponent<MenuButton>();
    MenuButton::Transition frame;
    frame.targetGraphic.push_back(fill);
    frame.normalColor = kFillNormal;
    frame.pressedColor = kFillPressed;
    frame.disabledColor = kFillDisabled;
    std::vector<MenuButton::Transition> transitions = {frame};
    // Each mark keeps its own colour; a disabled button shows it at 35 %.
    auto mark = [&](Graphic* g, glm::vec4 color) {
        MenuButton::Transition t;
        t.targetGraphic.push_back(g);
        t.normalColor = t.pressedColor = color;
        t.disabledColor = {color.r, color.g, color.b, color.a * 0.35f};
        transitions.push_back(t);
    };

    const bool hasCaption = !look.en.empty();
    const bool captionInside = !look.round && hasCaption;
    // A rounded button with a glyph and a caption: the glyph at the left, the caption beside it.
    const bool glyphBeside = captionInside && !look.glyphs.empty();
    const float glyphX = glyphBeside ? -look.size.x * 0.5f + look.glyphSize * 0.5f + 28.f : 0.f;
    for (size_t k = 0; k < look.glyphs.size(); ++k) {
        Text* glyph = AddText(s, o, name + "_Glyph" + std::to_string(k), {glyphX, 0.f},
                              {look.glyphSize * 1.4f, look.size.y}, look.glyphSize, "", "",
                              TextAnchor::MiddleCenter, kWhite);
        glyph->text = look.glyphs[k];
        glyph->wrap = false;
        glyph->color = look.glyphColor;
        mark(glyph, look.glyphColor);
        if (look.glyphs.size() > 1) button->multiStateObjects.push_back(glyph->gameObject());
    }
    if (look.glyphs.size() > 1) {
        button->buttonType = MenuButton::ButtonType::RegularMulti;
        for (size_t k = 1; k < look.glyphs.size(); ++k) button->multiStateObjects[k]->SetActive(false);
    }
    if (hasCaption) {
        Text* caption = nullptr;
        if (captionInside) {
            const float left =
                glyphBeside ? glyphX + look.glyphSize * 0.5f + 12.f : -look.size.x * 0.5f + 24.f;
            const float width = look.size.x * 0.5f - 24.f - left;
            caption = AddText(s, o, name + "_Caption", {left + width * 0.5f, 0.f}, {width, look.size.y - 8.f},
                              kCaptionSize, look.en, look.ru,
                              glyphBeside ? TextAnchor::MiddleLeft : TextAnchor::MiddleCenter, kWhite);
            // One line, cut with "…" where the button has no room for it, never past the button's edge.
            caption->wrap = false;
            caption->ellipsis = true;
        } else {
            caption = AddText(s, o, name + "_Caption", {0.f, -look.size.y * 0.5f - 34.f},
                              {std::max(look.size.x + 120.f, 320.f), 56.f}, kCaptionSize, look.en, look.ru,
                              TextAnchor::MiddleCenter, kSoftBlue);
        }
        mark(caption, caption->color);
    }
    button->transitions = std::move(transitions);
    return button;
}

UI_LabelEasing* AddStepLabel(GameObject* object, glm::vec2 at, bool shown) {
    auto* label = object->AddComponent<UI_LabelEasing>();
    // `at` must be the position the object was built with, as MakeStepButton does by passing the
    // same value to both calls.
    label->showedPosition = at;
    label->hidedPosition = at + glm::vec2(0.f, -60.f);
    label->showDuration = 0.3f;
    label->hideDuration = 0.2f;
    label->ShowFunction = EaseFunction::OutQuad;
    label->HideFunction = EaseFunction::InQuad;
    label->allowEscapeHide = false;
    label->countsAsShown = false;
    // The label starts in the state asked for; `shown` only sets this flag and starts no motion
    // here.
    label->isHided = !shown;
    return label;
}

MenuButton* MakeStepButton(Scene& s, GameObject* parent, const std::string& name, glm::vec2 at,
                           const ButtonLook& look, bool shown) {
    MenuButton* button = MakeButton(s, parent, name, at, look);
    AddStepLabel(button->gameObject(), at, shown);
    return button;
}

UI_LabelEasing* MakePanel(Scene& s, GameObject* parent, const std::string& name, glm::vec2 at,
                          glm::vec2 size) {
    GameObject* o = Node(s, parent, name, at, size);
    auto* card = o->AddComponent<Image>();
    card->sprite = CardSprite();
    card->type = Image::Type::Sliced;
    card->color = kCard;
    auto* label = o->AddComponent<UI_LabelEasing>();
    // Same position as the Node above, so the shown panel rests where it was placed. The start
    // state is not set here and stays at the component's default.
    label->showedPosition = at;
    label->hidedPosition = at + glm::vec2(0.f, -80.f);
    label->showDuration = 0.35f;
    label->hideDuration = 0.2f;
    label->ShowFunction = EaseFunction::OutBack;
    label->HideFunction = EaseFunction::InQuad;
    label->createLabelHider = true;
    label->tintColor = {0.121f, 0.121f, 0.121f, 0.604f};
    return label;
}

MenuButton* MakePanelButton(Scene& s, GameObject* parent, const std::string& name, glm::vec2 at,
                            glm::vec2 size, const std::string& en, const std::string& ru,
                            std::function<void()> onClick) {
    const ButtonLook look{.size = size, .en = en, .ru = ru};
    MenuButton* button = MakeButton(s, parent, name, at, look);
    button->unblock = true;
    // An empty function is not added as a listener, since calling an empty std::function throws.
    if (onClick) button->OnClick.AddListener(std::move(onClick));
    return button;
}

}  // namespace scenekit
