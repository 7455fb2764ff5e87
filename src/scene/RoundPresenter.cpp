#include "scene/RoundPresenter.h"

#include <memory>
#include <string>

#include "display/CameraController.h"
#include "display/CheckFinish.h"
#include "display/SegmentLine.h"
#include "display/Spectre.h"
#include "outreach/Donate.h"
#include "platform/MediaSaver.h"
#include "platform/ui/Text.h"
#include "recording/Recorder.h"
#include "recording/Timer.h"
#include "ui/Lang.h"
#include "ui/Menu.h"
#include "ui/MenuButton.h"
#include "ui/UI_LabelEasing.h"

namespace {

using Control = Recorder::Control;

CameraController* TheCamera() {
    return CameraController::main;
}

MenuButton* ButtonOf(Menu& menu, Control control) {
    switch (control) {
        case Control::RecordOriginal:
            return menu.mBtn_Step0_Record.get();
        case Control::Settings:
            return menu.mBtn_Step0_Settings.get();
        case Control::PlaySegment:
            return menu.mBtn_Step1_PlaySegment.get();
        case Control::PlayImitation:
            return menu.mBtn_Step1_PlayImitation.get();
        case Control::RecordSolve:
            return menu.mBtn_Step1_RecordSolveSegment.get();
        case Control::PlaySolve:
            return menu.mBtn_Step3_PlaySolve.get();
        case Control::PlayOriginal:
            return menu.mBtn_Step4_PlayOriginal.get();
    }
    return nullptr;
}

// A new, empty strip for the original, the current one of the track.
void NewOriginalStrip(Spectre& spectre) {
    spectre.segmentOriginal = std::make_shared<Spectre::Segment>(true);
    spectre.segmentOriginal->SetActive(true);
    spectre.segmentOriginal->SetName("SpectreOriginal");
    spectre.segmentCurrent = spectre.segmentOriginal;
}

void StopLiveDrawing() {
    if (Spectre::main && Spectre::main->cor_DrawPeaks.IsRunning()) Spectre::main->StopDrawPeaks();
}

// Lets the track view read the capture, the flags and the player.
void BindRecordingFeed(Recorder* recorder) {
    if (!Spectre::main) return;
    RecordingFeed& feed = Spectre::main->recordingFeed;
    Ref<Recorder> self(recorder);
    feed.micPosition = [self] { return self ? self->micPosition : 0; };
    feed.currentSamples = [self] {
        return self ? std::span<const float>(self->recCurrent_SamplesData) : std::span<const float>{};
    };
    feed.captureClip = [self] { return self ? self->clip_Rec : nullptr; };
    feed.originalLength = [self] {
        return self && self->round().original ? self->round().original->samples() : 0;
    };
    feed.recFlag = [self] { return self && self->recFlag; };
    feed.isPlayState = [self] { return self && self->isPlayState; };
    feed.aSrc = [self] { return self ? self->aSrc.get() : nullptr; };
    feed.currentTime = [] { return Timer::main ? Timer::main->currentTime : 0.f; };
}

// The piece's counter, progress line, Previous and Next, its strip and the camera on it.
void ShowPiece(Recorder& r, int asked) {
    Menu* menu = Menu::main;
    if (Spectre::main) Spectre::main->ConnectRemainingSegments();
    const int count = int(r.round().pieces.size());
    const int current = r.round().piece;
    if (menu && menu->txt_SegmentID) {
        std::string label;
        if (auto* lang = menu->txt_SegmentID->gameObject()->GetComponent<Lang>()) label = lang->mainString;
        menu->txt_SegmentID->text =
            label + " " + std::to_string(std::clamp(current + 1, 0, count)) + "/" + std::to_string(count);
    }
    if (menu && menu->mat_SegmentLine)
        SegmentLine::Set(*menu->mat_SegmentLine, count, asked, r.round().solved);
    if (menu) menu->RefreshPrevNext();
    if (current < count) {
        if (Spectre* spectre = Spectre::main; spectre && current < int(spectre->list_SolveSegments.size()))
            spectre->segmentCurrent = spectre->list_SolveSegments[size_t(current)];
        if (TheCamera()) TheCamera()->MoveToSegmentID(current);
        r.CalculateOriginalSpectreSliceParams();
        if (Spectre::main) Spectre::main->UpdateSegmentPositions();
    } else {
        if (TheCamera()) TheCamera()->MoveToCheckFinish();
    }
}

void ShowOriginal(Recorder& r, std::span<const float> trimmed, bool fromFile) {
    if (Spectre* spectre = Spectre::main) {
        // A recording drew its strip live; a file's original gets its strip now, drawn whole.
        if (fromFile || !spectre->segmentOriginal) NewOriginalStrip(*spectre);
        spectre->segmentOriginal->Recalculate(trimmed);
        spectre->CreateSolveSegments(int(r.round().pieces.size()));
        spectre->CreateAndFillOriginalSegmentsData(r.round().pieces);
        spectre->segmentCurrent = spectre->segmentOriginal;
    }
    if (TheCamera()) TheCamera()->StopFollow();
}

void ShowTakeStarted(Recorder& r, int step) {
    if (step == 0) {
        if (Spectre* spectre = Spectre::main) {
            NewOriginalStrip(*spectre);
            spectre->StartDrawPeaks();
        }
        if (TheCamera()) TheCamera()->FollowTrack(true);
        return;
    }
    const int piece = r.round().piece;
    if (Spectre* spectre = Spectre::main; spectre && piece < int(spectre->list_SolveSegments.size())) {
        spectre->segmentCurrent = spectre->list_SolveSegments[size_t(piece)];
        spectre->StopUpdateAndSetSegmentPositionsImmediate();
        spectre->segmentCurrent->SetActive(true);
        spectre->segmentCurrent->Clear();
        spectre->StartDrawPeaks();
        spectre->SwitchSpectres(false);
    }
    if (TheCamera()) TheCamera()->FollowTrack(false);
}

// The final view's track: the original and the result side by side, whole.
void ShowResult(Recorder& r) {
    const AudioClipPtr& result = r.round().result;
    if (Spectre* spectre = Spectre::main) {
        spectre->ClearSegments();
        spectre->list_SolveSegments.clear();
        auto final = std::make_shared<Spectre::Segment>(false);
        final->isFinalSolve = true;
        final->SetName("SpectreFinalSolve");
        final->SetActive(true);
        final->id = 0;
        spectre->segmentSolve = final;
        spectre->list_SolveSegments.push_back(final);
        spectre->segmentCurrent = final;
        if (auto original = spectre->segmentOriginal; original && r.round().original) {
            original->Recalculate(r.round().original->GetAll());
            glm::vec3 p = original->Position();
            original->MovePosition(glm::vec3(p.x, p.y, -0.1f));
        }
        if (auto solve = spectre->segmentSolve) {
            solve->Recalculate(result->GetAll());
            const float y = spectre->segmentOriginal ? spectre->segmentOriginal->Position().y : 0.f;
            solve->MovePosition(glm::vec3(solve->Width() * 0.5f, y, 0.1f));
        }
        if (spectre->segmentOriginal) spectre->segmentOriginal->SetSliceParams(0, 1);
        spectre->originalSpectreIsFirst = true;
        spectre->SwitchSpectres(false);
    }
    if (TheCamera()) TheCamera()->MoveToPoint(0);
    if (Spectre::main && Spectre::main->checkFinish) Spectre::main->checkFinish->Hide();
}

// The play button of what now plays shows ■ (captioned Stop by the menu), however the playback began: its
// next press stops it. The other play buttons show their ▶ (a clip played over another ends that one).
void ShowPlayingButton(Recorder::Playing playing) {
    Menu* menu = Menu::main;
    if (!menu) return;
    const std::pair<Recorder::Playing, Control> buttons[] = {
        {Recorder::Playing::Piece, Control::PlaySegment},
        {Recorder::Playing::Imitation, Control::PlayImitation},
        {Recorder::Playing::Result, Control::PlaySolve},
        {Recorder::Playing::Original, Control::PlayOriginal}};
    for (const auto& [what, control] : buttons)
        if (MenuButton* button = ButtonOf(*menu, control); button && button->multiStateObjects.size() > 1)
            button->SetState(what == playing ? 1 : 0);
}

void ShowPlayback(Recorder::Playing playing) {
    ShowPlayingButton(playing);
    Spectre* spectre = Spectre::main;
    switch (playing) {
        case Recorder::Playing::Piece:
            if (spectre) spectre->segmentCurrent = spectre->segmentOriginal;
            return;
        case Recorder::Playing::Imitation: {
            // The marker runs along the imitation's own strip, beside its piece.
            const int piece = Recorder::main ? Recorder::main->round().piece : -1;
            if (spectre && piece >= 0 && piece < int(spectre->list_SolveSegments.size()))
                spectre->segmentCurrent = spectre->list_SolveSegments[size_t(piece)];
            return;
        }
        case Recorder::Playing::Result:
            if (spectre) spectre->segmentCurrent = spectre->segmentSolve;
            if (spectre) spectre->SwitchSpectres(false);
            break;
        case Recorder::Playing::Original:
            if (spectre) spectre->segmentCurrent = spectre->segmentOriginal;
            if (spectre) spectre->SwitchSpectres(true);
            break;
    }
    if (TheCamera()) TheCamera()->FollowPlayingTrack();
}

void ShowSave(const MediaSaveResult* result) {
    Menu* menu = Menu::main;
    if (menu && menu->label_Save) menu->label_Save->Hide();
    if (!result) return;
    if (!result->saved) {
        if (menu && menu->txt_SaveFailed)
            menu->txt_SaveFailed->text = result->FailureMessage(Lang::UseRussian());
        if (menu && menu->label_SaveFailed) menu->label_SaveFailed->Show(0.5f);
        return;
    }
    if (menu && menu->txt_SavedToPath)
        menu->txt_SavedToPath->text = Recorder::SavedPathText(MediaSaver::DisplayPath(result->path));
    if (menu && menu->label_Saved) menu->label_Saved->Show(0.5f);
}

}  // namespace

namespace RoundPresenter {

void Bind(Recorder& recorder, Menu* menu) {
    Recorder* rec = &recorder;
    Ref<Recorder> self(rec);

    // The step: asked for by the round, shown by the menu, entered when the menu has left the old one.
    rec->onStepRequested.AddListener([](int step) {
        if (Menu::main) Menu::main->ShowLabelsForStep(step);
    });
    if (menu)
        menu->onStepLeft.AddListener([self](int step) {
            if (self) self->EnterStep(step);
        });
    if (menu)
        menu->onStartedOver.AddListener([] {
            // Between games, the donation panel when its schedule says so (it moves the rate prompt on).
            if (Donate::main) Donate::main->ShowOnSchedule();
        });
    rec->stepChanging = [] { return Menu::main && Menu::main->cor_ShowLabelsForStep.IsRunning(); };
    rec->viewMoving = [] { return TheCamera() && bool(TheCamera()->cor_MoveTo); };

    rec->onStarted.AddListener([rec] { BindRecordingFeed(rec); });
    rec->onMicrophoneDenied.AddListener([] {
        if (Menu::main && Menu::main->label_PermissionMicrophone)
            Menu::main->label_PermissionMicrophone->Show();
    });

    // The controls.
    rec->onControlReleased.AddListener([](Control control, bool endPress) {
        MenuButton* button = Menu::main ? ButtonOf(*Menu::main, control) : nullptr;
        if (!button) return;
        button->SetState(0);
        // A press still held (hold mode, or a key) ends here: its release finds nothing to stop.
        if (endPress) button->Reset();
    });
    rec->onControlUsable.AddListener([](Control control, bool usable, bool immediate) {
        MenuButton* button = Menu::main ? ButtonOf(*Menu::main, control) : nullptr;
        if (!button) return;
        if (immediate)
            button->SetInteractableImmediate(usable);
        else
            button->SetInteractable(usable);
    });
    rec->onNavigationChanged.AddListener([] {
        if (Menu::main) Menu::main->RefreshPrevNext();
    });

    // The pieces and the takes.
    rec->onPieceChanged.AddListener([rec](int asked) { ShowPiece(*rec, asked); });
    rec->onSliceShown.AddListener([](float from, float to) {
        if (Spectre::main && Spectre::main->segmentOriginal)
            Spectre::main->segmentOriginal->SetSliceParams(from, to);
    });
    rec->onPlaybackPosition.AddListener([](float value) {
        if (Spectre::main && Spectre::main->segmentCurrent)
            Spectre::main->segmentCurrent->SliderPosition(value);
    });
    rec->onTakeStarted.AddListener([rec](int step) { ShowTakeStarted(*rec, step); });
    rec->onLiveDrawingEnded.AddListener([] { StopLiveDrawing(); });
    rec->onTakeDiscarded.AddListener([] {
        StopLiveDrawing();
        if (TheCamera()) TheCamera()->StopFollow();
        Menu* m = Menu::main;
        if (!m) return;
        for (MenuButton* button : {m->mBtn_Step0_Record.get(), m->mBtn_Step1_RecordSolveSegment.get()}) {
            if (!button) continue;
            button->SetState(0);
            button->Reset();
        }
        if (m->mBtn_Step0_Settings) m->mBtn_Step0_Settings->SetInteractable(true);
        if (m->mBtn_Step1_PlaySegment) m->mBtn_Step1_PlaySegment->SetInteractable(true);
        m->RefreshPrevNext();
    });
    rec->onOriginalRefused.AddListener([](int error) {
        if (Menu::main) Menu::main->ShowError(error);
    });
    rec->onOriginalProcessed.AddListener(
        [rec](std::span<const float> trimmed, bool fromFile) { ShowOriginal(*rec, trimmed, fromFile); });
    rec->onTakeStored.AddListener([](int piece, std::span<const float> solve) {
        if (Spectre* spectre = Spectre::main) {
            if (piece < int(spectre->list_SolveSegments.size()))
                spectre->list_SolveSegments[size_t(piece)]->Recalculate(solve);
            spectre->SwitchSpectres(true);
        }
        if (TheCamera()) TheCamera()->StopFollow();
    });
    rec->onAllPiecesSolved.AddListener([] {
        if (Spectre::main && Spectre::main->checkFinish) Spectre::main->checkFinish->Show(0.5f);
    });

    // The result and the final view.
    rec->onResultMade.AddListener([rec] { ShowResult(*rec); });
    rec->onPlaybackStarted.AddListener([](Recorder::Playing playing) { ShowPlayback(playing); });
    rec->onResultPlaybackStopped.AddListener([] {
        if (!TheCamera()) return;
        TheCamera()->StopFollow();
        TheCamera()->MoveToPoint(1.5f);
    });
    rec->onResultHeard.AddListener([] {
        if (Menu::main) Menu::main->ShowButtonOriginal();
        if (TheCamera()) TheCamera()->MoveToPoint(0);
    });
    rec->onFinalPlaybackEnded.AddListener([] {
        if (TheCamera()) TheCamera()->MoveToPoint(0);
    });
    rec->onSaveDone.AddListener([](const MediaSaveResult* result) { ShowSave(result); });
}

}  // namespace RoundPresenter
