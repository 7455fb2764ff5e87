// The menu controller: holds the references to the game screens' buttons, labels and texts, and moves
// the interface from one game step to the next (the step-change task hides the labels of the step being
// left one after another, tells onStepLeft, then shows those of the new step). It also starts a
// round over, shows the recording errors, enables Previous and Next, moves the final-view buttons, and
// carries the segment counter and the segment line that the round's presenter writes.
//
// The settings screen's operations live here too: they fill the screen's controls from Settings, take
// the slider at once and the other choices on Save, restore the defaults, set the record buttons' click
// or hold type and lay the screen out with or without tips. A microphone chosen on the screen takes
// effect when the settings are saved: the capture restarts on the new device (only at step 0, where the
// settings button is, and never while a recording or its processing runs).
//
// Every reference is set by the scene builder. The step-change waits run on the game clock.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/Event.h"
#include "platform/Scene.h"

class ButtonDropDown;
class Camera;
class Image;
class LangError;
class Material;
class Recorder;
class MenuButton;
class Slider;
class Text;
class ToastMessage;
class UI_LabelEasing;

class Menu : public Component {
  public:
    // A step's labels (used only at start).
    struct Step {
        Ref<GameObject> scr;
        std::vector<Ref<UI_LabelEasing>> labels_Step;
    };
    // One set of labels shown and hidden together (indices 0..5, see ShowLabelsForStep).
    struct ButtonSet {
        Ref<GameObject> scr;
        std::vector<Ref<UI_LabelEasing>> labels_Set;
    };

    static inline Menu* main = nullptr;

    // The segment counter ("Segment 2/5"), written on each piece change with its Lang prefix.
    Ref<Text> txt_SegmentID;
    Ref<MenuButton> mBtn_Step0_Record;
    Ref<MenuButton> mBtn_Step0_Settings;
    Ref<MenuButton> mBtn_Step1_PlaySegment;
    // Plays the current piece's imitation; usable at step 1 while no take runs and the piece has one.
    Ref<MenuButton> mBtn_Step1_PlayImitation;
    Ref<MenuButton> mBtn_Step1_RecordSolveSegment;
    Ref<MenuButton> mBtn_Step1_PrevSegment;
    Ref<MenuButton> mBtn_Step1_NextSegment;
    Ref<MenuButton> mBtn_Step3_PlaySolve;
    Ref<MenuButton> mBtn_Step3_StartOver;
    Ref<MenuButton> mBtn_Step4_PlayOriginal;
    Ref<UI_LabelEasing> label_Step1_StartOver;
    Ref<UI_LabelEasing> label_Step2_Complete;
    Ref<UI_LabelEasing> label_Step2_Back;
    Ref<UI_LabelEasing> label_Step3_StartOver;
    // Settings screen: the record mode (1 click, 0 hold), normalising and tips (1 on).
    Ref<MenuButton> mBtn_Settings_RecordButton;
    Ref<MenuButton> mBtn_Settings_Normalize_CheckBox;
    Ref<MenuButton> mBtn_Settings_Tips_CheckBox;
    Ref<MenuButton> mBtn_Settings_Sounds_CheckBox;
    Ref<MenuButton> mBtn_Settings_Donate;
    // The microphone level line of the settings screen (green for silence, red at full level).
    Ref<Image> img_MicLine;
    // The segment line: "_SegmentsCount" and "_SegmentID" are written when the piece changes.
    std::shared_ptr<Material> mat_SegmentLine;
    // Laid out by SetTipsState, with the camera of the 3D band.
    std::vector<Ref<Text>> txt_Tips;
    Ref<Text> txt_Timer;
    Ref<Image> img_TopBar;
    Ref<Image> img_Pixelizer;
    Ref<Camera> mainCamera;
    Ref<UI_LabelEasing> label_Settings;
    Ref<UI_LabelEasing> label_Save;
    Ref<UI_LabelEasing> label_Saved;
    Ref<Text> txt_SavedToPath;
    // The desktop's failure panel of a save (the music folder could not be written) and its text.
    Ref<UI_LabelEasing> label_SaveFailed;
    Ref<Text> txt_SaveFailed;
    // Shown by the recorder at start when the microphone permission is missing.
    Ref<UI_LabelEasing> label_PermissionMicrophone;
    Ref<UI_LabelEasing> label_Exit;
    // The quit prompt's line "Your result is not saved.", shown while the round holds an unsaved result.
    Ref<Text> txt_ExitUnsaved;
    // The start-over question (Yes / No).
    Ref<UI_LabelEasing> label_StartOver;
    Ref<UI_LabelEasing> label_Error;
    Ref<LangError> langError_txt;
    std::vector<Step> list_Step;
    std::vector<ButtonSet> list_ButtonSet;
    Ref<ButtonDropDown> btn_DropDown_Devices;
    // The segment length and its unit (the Lang on the same object).
    Ref<Text> txt_SegmentLengthValue;
    // The segment length in quarter seconds.
    Ref<Slider> sli_SegmentLength;
    TaskHandle cor_HideScreen;
    TaskHandle cor_ShowScreen;
    TaskHandle cor_ShowLabelsForStep;
    // The step-change task has hidden the labels of the step it leaves; the argument is the new step
    // (the round enters it now: the scene binds this to Recorder::EnterStep).
    EventList<int> onStepLeft;
    // A round was started over (the screens are on their way back to the first step).
    EventList<> onStartedOver;

    // Starts the step-change task for `stepNum` (0..4), stopping one that runs.
    void ShowLabelsForStep(int stepNum);
    // Enables Previous and Next for the current segment (both off at step 0); while a take runs they,
    // and the last step's Back and Put together, are off.
    void RefreshPrevNext();
    // Shows error line `id` on the error panel, then starts the round over.
    void ShowError(int id);
    // Starts the button-move task of the final view (no handle is kept: it ends by itself).
    void ShowButtonOriginal();
    // Throws a running take away, stops playback, returns to step 0 and clears the track view and the
    // camera.
    void StartOver();
    // The start-over buttons' click: once a piece of the round is imitated it asks first
    // (label_StartOver); at step 0 or with nothing imitated it starts over at once.
    void AskStartOver();
    // Shows the quit prompt, with its unsaved-result line when the round holds one.
    void ShowExit();
    // The back key (Escape; the game controller reads it): every shown label that hides on it hides
    // (UI_LabelEasing::HideOnBackKey); when no panel was showing, the quit prompt comes instead.
    void Back();
    // What the error panel's OK does for the line shown last: nothing (0), the settings screen (1, the
    // microphone may be the cause), a new round (2).
    void ErrorAction(LangError* le);
    // Grows a screen's children in (after 0.35 s) or shrinks them out; nothing when already in that state.
    void ShowScreen(GameObject* screen);
    void HideScreen(GameObject* screen);
    void Quit();
    void CopyToClipboard(const std::string& str);
    void CopyToClipboard(Text* txt);
    // A toast with `str` over everything, at the world (screen) point `pos`; it fades by itself.
    ToastMessage* CreateToastMessage(const std::string& str, glm::vec2 pos);
    // Where the game's toasts stand (the canvas's surface units from its centre): in the track band, clear
    // of the hints and the piece counter under it.
    static constexpr glm::vec2 kToastAt{0.f, 330.f};
    // A toast at kToastAt in the game's language, shown for `seconds`.
    ToastMessage* Toast(const std::string& en, const std::string& ru, float seconds = 3.f);
    // Tells where a screenshot the player asked for went (`path` empty: it could not be saved).
    void TellScreenshot(const std::string& path);
    void ResetMenuButtons();

    // --- Settings screen ----------------------------------------------------------------------------
    void ChangeSettingsButtonsStates();
    // The tips, the top bar and the band's height (the track camera's viewport and the pixel grid over it)
    // for the tips shown or not; the band follows the surface's height as the window changes.
    void SetTipsState(bool state);
    // The top bar's height in UI units.
    static constexpr float kTopBarHeight = 192.f;
    void SetRecordButtonsType(bool isClick);
    void SliderSetSegmentLength();
    // The chosen index is taken only by SaveSettings. Closing the screen any way but Save (Back, the back
    // key, a press outside) drops what was changed since it opened: the slider's length goes back to the
    // one in force when it opened, and the controls show the settings again once it is hidden.
    void ChangeMicDevice(ButtonDropDown* btn_DropDn) { (void)btn_DropDn; }
    void ChangeStyleColor(Slider* sli);
    void SaveSettings();
    void SetSettingsToDefaults();
    // A segment length as the screen shows it: shortest decimal form, a point as separator ("1.75").
    static std::string FormatSegmentLength(float seconds);

    // The labels the step-change task hides and shows for a move from `oldStep` to `newStep`, in order.
    std::vector<UI_LabelEasing*> HideListFor(int oldStep, int newStep) const;
    std::vector<UI_LabelEasing*> ShowListFor(int newStep) const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    // Lays the band out again when the surface's height changed (a resize).
    void FollowSurfaceHeight();
    bool bandTipsState_ = true;
    float bandForHeight_ = 0.f;  // the surface height the band was laid out for (0: not yet)
    // The words that follow the state: the Stop caption of a button showing ■, and the hints of the
    // two recording steps (what to do now while recording; "hold" in hold mode).
    struct Caption {
        Ref<MenuButton> button;
        Ref<Text> text;
        std::string base;  // the caption at rest, in the game's language
    };
    std::vector<Caption> captions_;
    std::vector<std::string> tipBase_;
    void FollowState();
    // Watches the settings screen open and close (see ChangeMicDevice).
    void FollowSettingsScreen();
    // A take that ended by itself at its longest is told on screen: the step and length of the take
    // running in the last frame (-1: none).
    void TellTakeLimit();
    int takeStep_ = -1;
    bool settingsOpen_ = false;
    bool settingsRefill_ = false;
    float settingsLength_ = 0.f;
    void FollowImitationButton(Recorder& recorder);
    void AppendSet(std::vector<UI_LabelEasing*>& list, int set) const;
    Task ShowLabelsForStepTask(int stepNum);
    Task ButtonMoveTask();
    Task ScreenTask(Ref<GameObject> screen, bool show);
    // The Lang unit of txt_SegmentLengthValue (empty without one).
    std::string SegmentLengthUnit();
};
