#include "platform/ui/InputField.h"

#include "platform/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

bool InputField::isFocused() const {
    return editing_ && UIRuntime::focused() == this;
}

void InputField::ActivateInputField() {
    if (isFocused()) return;
    UIRuntime::SetFocused(this);
    editing_ = true;
    if (textInputHook) textInputHook(true);
}

void InputField::DeactivateInputField() {
    if (!editing_) return;
    // Cleared before the focus change and the callbacks, so a nested call, such as a listener
    // disabling the field, returns at once and onEndEdit fires once per edit.
    editing_ = false;
    if (UIRuntime::focused() == this) UIRuntime::SetFocused(nullptr);
    if (textInputHook) textInputHook(false);
    onEndEdit.Invoke(text_);
}

void InputField::OnDisable() {
    DeactivateInputField();
    Selectable::OnDisable();
}

void InputField::SetTextWithoutNotify(const std::string& text) {
    text_ = Filter(text);
    Show();
}

void InputField::SetText(const std::string& text) {
    std::string old = text_;
    SetTextWithoutNotify(text);
    // Compares the filtered result, so input that Filter rejects entirely raises no event.
    if (text_ != old) onValueChanged.Invoke(text_);
}

std::string InputField::Filter(const std::string& typed) const {
    std::string out;
    size_t count = 0;
    bool point = false;
    for (size_t i = 0; i < typed.size(); i += Utf8Step(typed, i)) {
        std::string ch = typed.substr(i, Utf8Step(typed, i));
        if (ch == "\n" || ch == "\r") continue;
        if (contentType != ContentType::Standard) {
            char c = ch[0];
            bool digit = ch.size() == 1 && c >= '0' && c <= '9';
            bool minus = c == '-' && out.empty();
            bool sep = contentType == ContentType::DecimalNumber && (c == '.' || c == ',') && !point;
            // In DecimalNumber, "-1,5.2" becomes "-1.52": the comma is stored as a point and the
            // second separator is dropped.
            if (!digit && !minus && !sep) continue;
            if (sep) {
                ch.assign(1, '.');
                point = true;
            }
        }
        // Checked after the rejections above, so dropped characters do not use up the limit.
        if (characterLimit > 0 && int(count) >= characterLimit) break;
        out += ch;
        ++count;
    }
    return out;
}

void InputField::Show() {
    if (Text* t = textComponent.get()) t->text = text_;
    if (Text* p = placeholder.get()) p->SetEnabled(text_.empty());
}

void InputField::Update() {
    Selectable::Update();
    if (editing_ && UIRuntime::focused() != this) {
        // Another press took the keyboard away.
        DeactivateInputField();
        return;
    }
    if (!isFocused()) return;
    // The field's own editing keys (Backspace, Return) are read here, by the focused field: every other
    // key of the game is read by the game's controller.
    std::string next = text_;
    if (Input::GetKeyDown(KeyCode::Backspace) && !next.empty()) {
        // Finds where the last code point starts, so a multi-byte character is removed whole
        // rather than cut into invalid UTF-8.
        size_t last = 0;
        for (size_t i = 0; i < next.size(); i += Utf8Step(next, i)) last = i;
        next.erase(last);
    }
    next += Input::inputString();
    if (next != text_) SetText(next);
    // Comes after the typed text is stored, so characters arriving in the same frame as Return
    // reach onEndEdit.
    if (Input::GetKeyDown(KeyCode::Return)) DeactivateInputField();
}
