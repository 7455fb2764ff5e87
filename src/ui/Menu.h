// The menu controller: holds the references to the game screens' buttons, labels and texts, and moves
// the interface from one game step to the next (the step-change task hides the labels of the step being
// left one after another, writes Recorder.stepNum, then shows those of the new step). It also starts a
// round over, shows the recording errors, enables Previous and Next, moves the final-view buttons, and
// carries the segment counter and the segment line that the recorder writes.
//
// Every reference is set by the scene builder. The step-change waits run on the game clock.
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/Scene.h"

class LangError;
class Material;
class MenuButton;
class Text;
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

    // The segment counter ("Segment 2/5"), written by Recorder::SetSegment with its Lang prefix.
    Ref<Text> txt_SegmentID;
    Ref<MenuButton> mBtn_Step0_Record;
    Ref<MenuButton> mBtn_Step0_Settings;
    Ref<MenuButton> mBtn_Step1_PlaySegment;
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
    // The segment line: "_SegmentsCount" and "_SegmentID" are written by Recorder::SetSegment.
    std::shared_ptr<Material> mat_SegmentLine;
    // Shown by the recorder at start when the microphone permission is missing.
    Ref<UI_LabelEasing> label_PermissionMicrophone;
    Ref<UI_LabelEasing> label_Error;
    Ref<LangError> langError_txt;
    std::vector<Step> list_Step;
    std::vector<ButtonSet> list_ButtonSet;
    TaskHandle cor_ShowLabelsForStep;

    // Starts the step-change task for `stepNum` (0..4), stopping one that runs.
    void ShowLabelsForStep(int stepNum);
    // Enables Previous and Next for the current segment (both off at step 0).
    void RefreshPrevNext();
    // Shows error line `id` on the error panel, then starts the round over.
    void ShowError(int id);
    // Starts the button-move task of the final view (no handle is kept: it ends by itself).
    void ShowButtonOriginal();
    // Stops playback, returns to step 0 and clears the track view and the camera.
    void StartOver();

    // The labels the step-change task hides and shows for a move from `oldStep` to `newStep`, in order.
    std::vector<UI_LabelEasing*> HideListFor(int oldStep, int newStep) const;
    std::vector<UI_LabelEasing*> ShowListFor(int newStep) const;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    void AppendSet(std::vector<UI_LabelEasing*>& list, int set) const;
    Task ShowLabelsForStepTask(int stepNum);
    Task ButtonMoveTask();
};
