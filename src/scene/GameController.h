// The desktop's additions to the game's controls:
//   - the no-microphone panel when the capture never starts;
//   - the notice panel: what happened to the stored settings, in words (a damaged file set aside, a
//     folder that cannot be written, choices set back to their first-run values), one notice after
//     another while no other panel is shown;
//   - at start-up, the removal of the temporary files a killed run left in the music album;
//   - the step-3 tip giving way to the step-4 one (both of their sets are shown at step 4);
//   - a round from an audio file: --original, or a file dropped on the window at step 0;
//   - the keys. While no panel is shown: Space presses and releases the step's record button (down on
//     key press, up on release, so it works in click and hold mode); Enter the step's main button (play
//     the piece, put together, play the result, play the original); Left and Right the previous and next
//     piece (Left at step 2 is Back); Backspace twice within 2 s the start-over button (the first press
//     says so in a toast); S the save button at step 4; F1 a toast with the keys. In the save panel O
//     saves the original and S the result (Escape closes it, as every panel does).
//
// A key acts only where its button is shown and interactable, exactly as a click on it would: it
// presses the button on key down and releases it on key up (MenuButton::KeyDown / KeyUp), with the same
// tints and events. Main thread only.
#pragma once

#include <deque>
#include <map>
#include <string>

#include "platform/Input.h"
#include "platform/Scene.h"

class MenuButton;
class Text;
class UI_LabelEasing;
struct PrefsNotice;

class GameController : public Component {
  public:
    static inline GameController* main = nullptr;

    // Seconds within which a second Backspace starts over.
    static constexpr float kStartOverWindow = 2.f;

    // Shown when the microphone could not start (no device, or no first sample).
    Ref<UI_LabelEasing> label_NoMicrophone;
    Ref<UI_LabelEasing> label_ResultTip;
    // The notice panel and its text.
    Ref<UI_LabelEasing> label_Notice;
    Ref<Text> txt_Notice;
    Ref<MenuButton> mBtn_Step4_Save;
    Ref<MenuButton> mBtn_Save_Original;
    Ref<MenuButton> mBtn_Save_Result;

    // The panels: while one is shown, the game's keys rest (the panel's own keys apart).
    std::vector<Ref<UI_LabelEasing>> panels;

    // The file to start the first round with (the command line's --original), taken once the game is
    // ready at step 0.
    std::string originalFile;

    // Starts a round with an audio file as the original (a file dropped on the window at step 0, or the
    // one above): read as mono at the game's rate, then the recorder's processing and refusals. False,
    // with a toast and a log line, when it is not step 0 or the file cannot be read.
    bool StartRoundFromFile(const std::string& path);

    bool AnyPanelShown() const;

    // A notice of the preferences store in the player's words; the settings set back at start-up.
    static std::string NoticeText(const PrefsNotice& notice, bool russian);
    static std::string RepairedSettingsText(bool russian);
    // The keys toast (F1). A key and what it does are joined by no-break spaces, and each separator to the
    // entry before it, so that a line break never parts a key from its action.
    static std::string KeysText(bool russian);
    // The button a key stands for now (null: none, or not shown).
    MenuButton* ButtonForKey(KeyCode key) const;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void Keys();
    void Toast(const std::string& en, const std::string& ru);
    void Notices();
    // The notices not shown yet, oldest first, in the language of the game.
    std::deque<std::string> notices_;
    bool repairedTold_ = false;
    bool noMicShown_ = false;
    float backspaceAt_ = -100.f;
    // The buttons held down by keys, until the key comes up.
    std::map<KeyCode, Ref<MenuButton>> held_;
};
