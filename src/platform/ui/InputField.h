// A one-line text entry. A click on it takes the keyboard (and asks the platform to start text input,
// which shows the on-screen keyboard on a phone); a press elsewhere or Return ends the edit. Typed text
// arrives through Input::inputString; Backspace removes the last character.
//
// DecimalNumber accepts digits, one decimal separator and a leading minus; the separator is always stored
// as a point, whichever of "." and "," was typed.
//
// Main thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/Event.h"
#include "platform/ui/Selectable.h"

class Text;

class InputField : public Selectable {
  public:
    enum class ContentType { Standard, IntegerNumber, DecimalNumber };

    ContentType contentType = ContentType::Standard;
    int characterLimit = 0;  // code points; 0 = no limit
    Ref<Text> textComponent;
    Ref<Text> placeholder;  // shown while the text is empty
    EventList<std::string> onValueChanged;
    EventList<std::string> onEndEdit;

    const std::string& text() const { return text_; }
    void SetText(const std::string& text);
    void SetTextWithoutNotify(const std::string& text);
    bool isFocused() const;
    void ActivateInputField();
    void DeactivateInputField();

    // Called with true when a field takes the keyboard and false when it lets go (SDL text input).
    static inline std::function<void(bool)> textInputHook;

    int Handles() const override { return Selectable::Handles() | kPointerClick; }
    void OnPointerClick(PointerEventData&) override {
        if (IsInteractable()) ActivateInputField();
    }
    void Update() override;
    void OnDisable() override;

  private:
    std::string Filter(const std::string& typed) const;
    void Show();
    std::string text_;
    bool editing_ = false;
};
