// One entry bar of the donation panel (a card number to copy, or a link). Donate fills the fields from the
// reply; the bar's controls call the operations below through their event lists.
//
// Links open only when they are http or https addresses (Browser refuses the rest with a warning line).
//
// The copy toast is made by the menu (Menu.CreateToastMessage): the scene binds `createToastMessage` to it.
// Without a binding, CreateToastCopied writes a warning line and shows nothing.
//
// Main thread only.
#pragma once

#include <functional>
#include <glm/vec3.hpp>
#include <string>

#include "platform/Scene.h"

class RectTransform;
class Text;
class ToastMessage;

class BarDonationInfo : public Component {
  public:
    RectTransform* rt = nullptr;
    Text* txt_Title = nullptr;
    Text* txt_Text = nullptr;
    std::string cardNumber;
    std::string str_Url;

    // Makes a toast with a text at a world position (bound to Menu.CreateToastMessage by the scene).
    static inline std::function<ToastMessage*(const std::string& text, glm::vec3 worldPosition)>
        createToastMessage;

    void OpenURL(const std::string& url);
    void OpenURL(Text* textUrl);
    void OpenURL();
    void CopyCardNumber();
    void CreateToastCopied(RectTransform* rt_ButtonCopy);
};
