#include "ui/ButtonDropDown.h"

#include <algorithm>

#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "util/Globals.h"
#include "util/Sys.h"

namespace {
constexpr float kOpenCloseSeconds = 0.05f;
}

void ButtonDropDown::Awake() {
    // AddElement may already have run Init before Awake; the flag prevents a second viewport.
    if (!isInit) Init();
}

void ButtonDropDown::Init() {
    isInit = true;
    rt = EnsureRect(gameObject());
    btn_Main = gameObject()->GetComponent<Button>();
    btnImg = gameObject()->GetComponent<Image>();
    viewportOffsetY = -5.f;
    // Measured once: this height sizes the entries and the opened list, so a later resize of the
    // main button is not followed.
    buttonHeght = rt->rect().height;

    GameObject* vp = scene().CreateObject("Viewport", gameObject());
    viewport = vp->AddComponent<RectTransform>();
    vp->AddComponent<RectMask2D>();
    // Anchored to the main button's bottom edge over its full width, with the pivot at the top
    // left. Both vertical offsets are -5, so it starts with no height, 5 units below the button.
    viewport->SetPivot({0.f, 1.f});
    viewport->SetAnchors({0.f, 0.f}, {1.f, 0.f});
    viewport->SetOffsetMin({0.f, -5.f});
    viewport->SetOffsetMax({0.f, -5.f});
    vp->transform()->localScale = glm::vec3(1.f);

    auto* img = vp->AddComponent<Image>();
    if (btnImg) {
        img->sprite = btnImg->sprite;
        img->material = btnImg->material;
        img->raycastTarget = btnImg->raycastTarget;
        img->raycastPadding = btnImg->raycastPadding;
        img->maskable = btnImg->maskable;
        img->type = btnImg->type;
        img->fillCenter = btnImg->fillCenter;
        img->pixelsPerUnitMultiplier = btnImg->pixelsPerUnitMultiplier;
        glm::vec4 normal = btn_Main ? btn_Main->colors.normalColor : glm::vec4(1.f);
        // The button's normal tint is multiplied in, since the viewport has no Button of its own
        // to apply it.
        img->color = btnImg->color * normal;
    }
    startSiblingIndex = gameObject()->GetSiblingIndex();
}

void ButtonDropDown::PaintList(const std::shared_ptr<Sprite>& sprite, glm::vec4 color) {
    if (!isInit) Init();
    auto* img = viewport ? viewport->gameObject()->GetComponent<Image>() : nullptr;
    if (!img) return;
    img->sprite = sprite;
    img->color = color;
}

void ButtonDropDown::AddElement(const std::string& str) {
    if (!isInit) Init();
    int id = int(list_Elements.size());
    Element e;
    e.id = id;
    e.gameObject = scene().CreateObject("Button_" + std::to_string(id), viewport->gameObject());
    e.rt_button = e.gameObject->AddComponent<RectTransform>();
    e.image = e.gameObject->AddComponent<Image>();
    e.button = e.gameObject->AddComponent<Button>();

    e.button->targetGraphic = e.image;
    e.button->navigation = Selectable::Navigation::None;
    e.button->colors.normalColor = {1, 1, 1, 0};
    e.button->colors.highlightedColor = {1, 1, 1, 0.03f};
    e.button->colors.pressedColor = {1, 1, 1, 0.2f};
    e.button->colors.selectedColor = {0, 0, 0, 0};
    e.button->colors.disabledColor = {1, 0.2f, 0.2f, 0};
    e.button->colors.colorMultiplier = 1.f;
    e.button->colors.fadeDuration = 0.1f;

    e.rt_button->SetPivot({0.f, 1.f});
    e.rt_button->SetAnchors({0.f, 1.f}, {1.f, 1.f});
    e.rt_button->SetOffsetMin({0.f, -buttonHeght});
    e.rt_button->SetOffsetMax({0.f, 0.f});
    e.rt_button->SetAnchoredPosition({0.f, -buttonHeght * float(id)});
    e.gameObject->transform()->localScale = glm::vec3(1.f);
    e.image->color = {0, 0, 0, 1};

    // The entry's text: a copy of the main button's text filling the entry.
    GameObject* t =
        scene().CreateObject(txt_BtnMain ? txt_BtnMain->gameObject()->name : "Text", e.gameObject);
    e.rt_text = t->AddComponent<RectTransform>();
    e.text = t->AddComponent<Text>();
    if (txt_BtnMain) {
        e.text->fontSize = txt_BtnMain->fontSize;
        e.text->alignment = txt_BtnMain->alignment;
        e.text->wrap = txt_BtnMain->wrap;
        e.text->lineSpacing = txt_BtnMain->lineSpacing;
        e.text->color = txt_BtnMain->color;
        e.text->material = txt_BtnMain->material;
        e.text->raycastTarget = txt_BtnMain->raycastTarget;
        e.text->maskable = txt_BtnMain->maskable;
        RectTransform* src = txt_BtnMain->rectTransform();
        e.rt_text->SetPivot(src->pivot());
    }
    // The main text's side margins in its button, kept in the entry.
    float margin = 0.f;
    if (txt_BtnMain) {
        e.text->ellipsis = txt_BtnMain->ellipsis;
        margin = std::max(0.f, (rt->rect().width - txt_BtnMain->rectTransform()->rect().width) * 0.5f);
    }
    e.rt_text->SetAnchors({0.f, 0.f}, {1.f, 1.f});
    e.rt_text->SetOffsetMin({margin, 0.f});
    e.rt_text->SetOffsetMax({-margin, 0.f});
    e.text->text = str;

    e.button->onClick.AddListener([this, id] { SetState(id); });
    e.button->onClick.AddListener([this] { Hide(); });
    list_Elements.push_back(e);
}

void ButtonDropDown::Fill(const std::vector<std::string>& strs) {
    for (const auto& s : strs) AddElement(s);
}

void ButtonDropDown::Clear() {
    for (auto& e : list_Elements) Destroy(e.gameObject);
    // Ids start again at 0 for the next AddElement. `state` and the main button's text keep their
    // old values until a state is set.
    list_Elements.clear();
}

bool ButtonDropDown::ValidIndex(int st) const {
    if (st >= 0 && st < int(list_Elements.size())) return true;
    Log::Error("ButtonDropDown: no entry " + std::to_string(st) + " (the list has " +
               std::to_string(list_Elements.size()) + ")");
    return false;
}

void ButtonDropDown::SetState(int st) {
    if (!ValidIndex(st)) return;
    state = st;
    // Listeners already read the new `state`, but the main button still shows the old text. The
    // entry is read again after they return, so they must leave it in the list.
    onChangeState.Invoke();
    if (txt_BtnMain) txt_BtnMain->text = list_Elements[size_t(st)].text->text;
}

void ButtonDropDown::SetStateWithoutNotify(int st) {
    if (!ValidIndex(st)) return;
    state = st;
    if (txt_BtnMain) txt_BtnMain->text = list_Elements[size_t(st)].text->text;
}

void ButtonDropDown::ShowHide() {
    // Fires before the task starts, while `isShowed` is still true; opening does not fire it.
    if (isShowed) onCloseWithoutChenges.Invoke();
    bool open = !isShowed;
    // Two tasks running at once would both write the viewport's edge and pull it in opposite
    // directions.
    cor_ShowHide.Stop();
    cor_ShowHide = StartTask(OpenClose(open));
}

void ButtonDropDown::Show() {
    cor_ShowHide.Stop();
    cor_ShowHide = StartTask(OpenClose(true));
}

void ButtonDropDown::Hide() {
    cor_ShowHide.Stop();
    cor_ShowHide = StartTask(OpenClose(false));
}

void ButtonDropDown::SetControlsInteractable(bool on) {
    for (auto& e : list_Elements)
        if (e.button) e.button->interactable = on;
    if (btn_Main) btn_Main->interactable = on;
}

Task ButtonDropDown::OpenClose(bool open) {
    const float start = Time::time();
    const float n = float(list_Elements.size());
    const float h = buttonHeght;
    float y0, y1;
    if (open) {
        y0 = 0.f;
        // With three entries of 80 the edge ends at -5 - 240 = -245; the top stays at -5, which
        // leaves exactly 240 for the rows.
        y1 = viewportOffsetY - h * n;
        // Drawn above its siblings while open.
        gameObject()->SetAsLastSibling();
    } else {
        y0 = viewportOffsetY - h * n;
        y1 = 0.f;
    }
    // Clicks are blocked while the list moves. A task stopped midway leaves the controls off, and
    // the task that replaces it turns them on at its end.
    SetControlsInteractable(false);
    isShowed = open;
    while (true) {
        float t = (Time::time() - start) / kOpenCloseSeconds;
        viewport->SetOffsetMin({0.f, y0 + (y1 - y0) * std::clamp(t, 0.f, 1.f)});
        // The edge is set before this test and t is clamped, so a last frame at t = 1.3 still
        // lands exactly on y1.
        if (!(t <= 1.f)) break;
        co_await NextFrame{};
    }
    SetControlsInteractable(true);
    // Put back only after the closing motion, so the list stays above its siblings until it is
    // gone.
    if (!open) gameObject()->SetSiblingIndex(startSiblingIndex);
}

void ButtonDropDown::Update() {
    if (!Input::GetMouseButtonDown(0) || !isShowed) return;
    glm::vec2 p = Input::mousePosition();
    // Presses on the list or the main button are left to their own click handlers. Anything else
    // closes the list and reports that nothing was chosen, which an entry's click does not do.
    if (!Sys::UIIntersects(viewport, p, Globals::canvas) && !Sys::UIIntersects(rt, p, Globals::canvas)) {
        Hide();
        onCloseWithoutChenges.Invoke();
    }
}
