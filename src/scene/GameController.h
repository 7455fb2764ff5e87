// The desktop's additions to the game's controls:
//   - the no-microphone panel when the capture never starts, and again when a record button is pressed
//     while no capture runs;
//   - the audio devices' comings and goings told on screen (DeviceMessages.h): the recorder's events of
//     a microphone lost and back (bound in the scene), and the sound device watched every frame (lost,
//     back, none at the start);
//   - the notice panel: what happened to the stored settings, in words (a damaged file set aside, a
//     folder that cannot be written, choices set back to their first-run values), one notice after
//     another while no other panel is shown;
//   - at start-up, the removal of the temporary files a killed run left in the music album;
//   - the step-3 tip giving way to the step-4 one (both of their sets are shown at step 4);
//   - a round from an audio file: --original, or a file dropped on the window at step 0 (read by a job of
//     the shared runner, only as much of it as the round takes);
//   - every key of the game (the focused text field keeps its own editing keys, platform/ui/InputField):
//     each does what its button or panel would do, through the same call. While no panel is shown:
//     Space presses and releases the step's record button (down on key press, up on release, so it
//     works in click and hold mode); Enter the step's main button (play
//     the piece, put together, play the result, play the original); Left and Right the previous and next
//     piece (Left at step 2 is Back); Backspace twice within 2 s starts over at once, without the
//     start-over question (the first press says so in a toast, which goes when the start-over begins);
//     S the save button at step 4; F1 a toast with the keys. In the save panel O saves the original and
//     S the result. At any time: F12 a screenshot (ScreenCapture::RequestForPlayer), M the donation
//     panel (Donate::ShowByKey), R the rate prompt (RateThisApp::ShowByKey), B and N one more capture and
//     the fade of the screen overlay (BlurEffect, while it is on);
//   - the keys of the panels with buttons (panelKeys): Enter presses the panel's default button, Space
//     too where a slip of the record key does no harm, Escape its cancel button; then Escape is the back
//     key of the menu (Menu::Back): every shown panel closes, and with none shown the quit prompt comes.
//
// A key acts only where its button is shown and interactable, exactly as a click on it would: it
// presses the button on key down and releases it on key up (MenuButton::KeyDown / KeyUp), with the same
// tints and events. Main thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/AudioFile.h"
#include "platform/Input.h"
#include "platform/JobRunner.h"
#include "platform/Scene.h"
#include "scene/DeviceMessages.h"

class BlurEffect;
class MenuButton;
class Text;
class ToastMessage;
class UI_LabelEasing;
struct PrefsNotice;

class GameController : public Component {
  public:
    static inline GameController* main = nullptr;

    // Seconds within which a second Backspace starts over.
    static constexpr float kStartOverWindow = 2.f;

    // Where the device toasts stand on the root surface: low in the track view, under the strips and
    // their stars, above the tips and the panels (an error panel shown with one stays readable).
    static constexpr glm::vec2 kDeviceToastAt{0.f, 160.f};
    // A device toast shown while others still are stands this much higher than the last.
    static constexpr float kDeviceToastStep = 200.f;
    // Game seconds after the start before a missing sound device is told.
    static constexpr float kStartMessageDelay = 1.f;
    // Game seconds a toast about a file taken as the original stays: long enough to read its reason.
    static constexpr float kRefusalToastSeconds = 4.f;

    // Shown when the microphone could not start (no device, or no first sample).
    Ref<UI_LabelEasing> label_NoMicrophone;
    Ref<UI_LabelEasing> label_ResultTip;
    // The notice panel and its text.
    Ref<UI_LabelEasing> label_Notice;
    Ref<Text> txt_Notice;
    Ref<MenuButton> mBtn_Step4_Save;
    Ref<MenuButton> mBtn_Save_Original;
    Ref<MenuButton> mBtn_Save_Result;

    // The screen overlay that B and N act on (off in the game until something starts it).
    Ref<BlurEffect> blurEffect;

    // The panels: while one is shown, the game's keys rest (the panel's own keys apart).
    std::vector<Ref<UI_LabelEasing>> panels;

    // A panel's keys: Enter presses `confirm`, and Space too when `space` is set (not where the default
    // ends the game or the round: Space is the record key, pressed by habit); Escape presses `cancel`
    // where there is one (else the panel closes by itself, as every panel does on Escape).
    struct PanelKeys {
        Ref<UI_LabelEasing> panel;
        Ref<MenuButton> confirm;
        Ref<MenuButton> cancel;
        bool space = true;
    };
    // Topmost first: where two are shown, the keys go to the first of them.
    std::vector<PanelKeys> panelKeys;

    // The file to start the first round with (the command line's --original), taken once the game is
    // ready at step 0.
    std::string originalFile;

    // Starts a round with an audio file as the original (a file dropped on the window at step 0, or the
    // one above). Only its first Recorder::kOriginalLimit seconds are read, as mono at the game's rate, in
    // a job of the shared runner while the game draws on; a later frame hands them to the recorder's
    // processing and refusals (a longer file is cut there, with a toast that says so). A file that cannot
    // be read gives a toast with the reason and a log line. False, with a log line, when it is not step 0
    // or another file is being read; true once the reading has started.
    bool StartRoundFromFile(const std::string& path);
    // True from StartRoundFromFile until the file's samples (or its refusal) have been taken.
    bool loadingOriginal() const { return originalLoad_ != nullptr; }

    // The recorder's device events (bound in the scene).
    void OnMicrophoneLost(bool kept);
    void OnMicrophoneBack();
    void OnRecordWithoutMicrophone();

    bool AnyPanelShown() const;

    // A notice of the preferences store in the player's words; the settings set back at start-up.
    static std::string NoticeText(const PrefsNotice& notice, bool russian);
    static std::string RepairedSettingsText(bool russian);
    // The keys toast (F1). A key and what it does are joined by no-break spaces, and each separator to the
    // entry before it, so that a line break never parts a key from its action.
    static std::string KeysText(bool russian);
    // The button a key stands for now (null: none, or not shown).
    MenuButton* ButtonForKey(KeyCode key) const;

    // What keys do that no button of the game stands for (the browser's buttons call the first two).
    // ShowKeys: the keys toast (F1), while no panel is shown. TakeScreenshot: a screenshot at the end of
    // this frame, told with where it went (F12). Back: Escape.
    void ShowKeys();
    void TakeScreenshot();
    void Back();

    // Stops a reading still running and waits for it (OnDestroy does it first when the scene ends).
    ~GameController() override { StopLoadingOriginal(); }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    // The reading of a file taken as the original. The job writes `result`; the main thread reads it only
    // once the job is ready. Cancelling the job ends the reading between blocks (at the game's end: the
    // quit does not wait for the rest of a long file).
    struct OriginalLoad {
        std::string path;
        AudioFileRead result;
        Job<void> reading;
    };
    std::unique_ptr<OriginalLoad> originalLoad_;
    // Hands a finished reading to the recorder, or tells why the file was not taken.
    void TakeLoadedOriginal();
    void StopLoadingOriginal();
    // A toast about the file taken as the original, in the player's language already.
    void FileToast(const std::string& text);

    void Keys();
    // The keyed panel that takes the keys now (null: none is shown).
    const PanelKeys* ShownPanelKeys() const;
    ToastMessage* Toast(const std::string& en, const std::string& ru);
    // Shows a device message. The sound device's messages tell a state (without sound, the sound back):
    // a new one takes the place of the last while that is still shown. The microphone's tell what
    // happened (what was kept among it) and stay their time.
    enum class Device { Microphone, Sound };
    void DeviceToast(Device device, const DeviceMessages::Text& text,
                     float seconds = DeviceMessages::kToastSeconds);
    // Tells about the sound device when it goes, comes back, or is missing at the start.
    void WatchOutput();
    // The settings' microphone list follows the devices (while the settings screen is not open).
    void RefreshDeviceList();
    // The device toasts on screen, oldest first (so that a new one stands clear of them).
    std::vector<Ref<ToastMessage>> deviceToasts_;
    Ref<ToastMessage> soundToast_;
    bool micStartChecked_ = false;
    bool outputKnown_ = false;
    bool outputHad_ = false;
    uint64_t outputGeneration_ = 0;
    void Notices();
    // The notices not shown yet, oldest first, in the language of the game.
    std::deque<std::string> notices_;
    bool repairedTold_ = false;
    float backspaceAt_ = -100.f;
    Ref<ToastMessage> backspaceToast_;
    // The buttons held down by keys, until the key comes up.
    std::map<KeyCode, Ref<MenuButton>> held_;
};
