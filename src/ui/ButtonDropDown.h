// The game's drop-down list (the settings screen's microphone choice). It sits on a standard button with
// an image and a text; opening grows a masked viewport downwards under the button with one flat entry
// button per string. Choosing an entry selects it, shows its text on the main button and closes the
// list; a press outside the button and the list closes it without a choice.
//
// Events: choosing reports only onChangeState (before the main text changes); closing by an outside
// press or by the main button reports only onCloseWithoutChenges. An index outside the entries given to
// SetState or SetStateWithoutNotify writes an error line and changes nothing.
//
// The entries' texts keep the main text's margins inside their entry and take its ellipsis setting, so a
// long name is cut inside its button as on the main button. The open list is painted with PaintList (by
// default the button's own look, which may be translucent).
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/Event.h"
#include "platform/Scene.h"

class Button;
class Image;
struct Sprite;
class RectTransform;
class Text;

class ButtonDropDown : public Component {
  public:
    struct Element {
        GameObject* gameObject = nullptr;
        Button* button = nullptr;
        Image* image = nullptr;
        RectTransform* rt_button = nullptr;
        Text* text = nullptr;
        RectTransform* rt_text = nullptr;
        int id = 0;
    };

    Text* txt_BtnMain = nullptr;
    int state = 0;
    EventList<> onChangeState;
    EventList<> onCloseWithoutChenges;
    float viewportOffsetY = -5.f;
    Button* btn_Main = nullptr;
    Image* btnImg = nullptr;
    RectTransform* viewport = nullptr;
    float buttonHeght = 0.f;
    std::vector<Element> list_Elements;
    RectTransform* rt = nullptr;
    TaskHandle cor_ShowHide;
    bool isShowed = false;
    bool isInit = false;
    int startSiblingIndex = 0;

    void Init();
    void ShowHide();
    void Show();
    void Hide();
    void SetState(int st);
    void SetStateWithoutNotify(int st);
    void Clear();
    void Fill(const std::vector<std::string>& strs);
    void AddElement(const std::string& str);
    // The list's background: its sprite and colour (what lies behind must not read through it).
    void PaintList(const std::shared_ptr<Sprite>& sprite, glm::vec4 color);

    void Awake() override;
    void Update() override;

  private:
    bool ValidIndex(int st) const;
    void SetControlsInteractable(bool on);
    Task OpenClose(bool open);
};
