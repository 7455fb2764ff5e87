#include "scene/GameController.h"

#include <filesystem>
#include <vector>

#include "display/BlurEffect.h"
#include "outreach/Donate.h"
#include "outreach/RateThisApp.h"
#include "platform/AudioFile.h"
#include "platform/AudioOutput.h"
#include "platform/ErrorWords.h"
#include "platform/Input.h"
#include "platform/JobRunner.h"
#include "platform/Log.h"
#include "platform/MediaSaver.h"
#include "platform/Permissions.h"
#include "platform/Prefs.h"
#include "platform/Renderer.h"
#include "platform/UserDirs.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "recording/Recorder.h"
#include "scene/BrowserButtons.h"
#include "ui/Lang.h"
#include "ui/LangFile.h"
#include "ui/Menu.h"
#include "ui/MenuButton.h"
#include "ui/ToastMessage.h"
#include "ui/UI_LabelEasing.h"
#include "util/Globals.h"
#include "util/Settings.h"

namespace {

// Awake takes main only while it is null, so a pointer left over from an earlier scene would keep
// the next controller from becoming main.
const bool kStaticsReset = Scene::AddStaticReset([] { GameController::main = nullptr; });

// A button a key may press: on screen (its label, when it has one, shown or showing) and interactable.
MenuButton* Usable(MenuButton* button) {
    // Null is accepted, so callers can pass a binding that was not set. activeInHierarchy also
    // rejects a button whose parent is switched off.
    if (!button || !button->gameObject()->activeInHierarchy() || !button->interactable) return nullptr;
    if (auto* label = button->gameObject()->GetComponent<UI_LabelEasing>(); label && label->isHided)
        return nullptr;
    return button;
}

// For the buttons that Menu keeps only as labels; label and button sit on the same object.
MenuButton* ButtonOf(const Ref<UI_LabelEasing>& label) {
    return label ? label->gameObject()->GetComponent<MenuButton>() : nullptr;
}

constexpr KeyCode kKeys[] = {KeyCode::Space,      KeyCode::Return,    KeyCode::LeftArrow,
                             KeyCode::RightArrow, KeyCode::S,         KeyCode::O,
                             KeyCode::I,          KeyCode::Backspace, KeyCode::F1};

}  // namespace

void GameController::Awake() {
    if (!main) main = this;
    MediaSaver::RemoveStaleTemporaries("Talomir");
}

void GameController::OnDestroy() {
    StopLoadingOriginal();
    if (main == this) main = nullptr;
}

// Unset entries are skipped, so a panel that was not built cannot block the game.
bool GameController::AnyPanelShown() const {
    for (const auto& panel : panels)
        if (panel && !panel->isHided) return true;
    return false;
}

const GameController::PanelKeys* GameController::ShownPanelKeys() const {
    for (const PanelKeys& keys : panelKeys)
        if (keys.panel && !keys.panel->isHided) return &keys;
    return nullptr;
}

MenuButton* GameController::ButtonForKey(KeyCode key) const {
    Menu* menu = Menu::main;
    Recorder* recorder = Recorder::main;
    if (!menu || !recorder) return nullptr;
    if (const PanelKeys* keys = ShownPanelKeys()) {
        if (key == KeyCode::Return || (key == KeyCode::Space && keys->space))
            return Usable(keys->confirm.get());
        return nullptr;
    }
    // In the save panel only its own keys.
    if (menu->label_Save && !menu->label_Save->isHided) {
        if (key == KeyCode::O) return Usable(mBtn_Save_Original.get());
        if (key == KeyCode::S) return Usable(mBtn_Save_Result.get());
        return nullptr;
    }
    if (AnyPanelShown()) return nullptr;
    const int step = recorder->round().step;
    switch (key) {
        case KeyCode::Space:
            if (step == 0) return Usable(menu->mBtn_Step0_Record.get());
            if (step == 1) return Usable(menu->mBtn_Step1_RecordSolveSegment.get());
            return nullptr;
        case KeyCode::Return:
            if (step == 1) return Usable(menu->mBtn_Step1_PlaySegment.get());
            if (step == 2) return Usable(ButtonOf(menu->label_Step2_Complete));
            if (step == 3) return Usable(menu->mBtn_Step3_PlaySolve.get());
            if (step == 4) return Usable(menu->mBtn_Step4_PlayOriginal.get());
            return nullptr;
        case KeyCode::LeftArrow:
            if (step == 1) return Usable(menu->mBtn_Step1_PrevSegment.get());
            if (step == 2) return Usable(ButtonOf(menu->label_Step2_Back));
            return nullptr;
        case KeyCode::RightArrow:
            return step == 1 ? Usable(menu->mBtn_Step1_NextSegment.get()) : nullptr;
        case KeyCode::I:
            return step == 1 ? Usable(menu->mBtn_Step1_PlayImitation.get()) : nullptr;
        case KeyCode::S:
            return step == 4 ? Usable(mBtn_Step4_Save.get()) : nullptr;
        case KeyCode::Backspace:
            if (step == 1 || step == 2) return Usable(ButtonOf(menu->label_Step1_StartOver));
            if (step == 3 || step == 4) return Usable(menu->mBtn_Step3_StartOver.get());
            return nullptr;
        default:
            return nullptr;
    }
}

std::string GameController::NoticeText(const PrefsNotice& notice, bool russian) {
    switch (notice.kind) {
        case PrefsNotice::Kind::SetAside: {
            const std::string kept = UserDirs::WithTilde(notice.keptAs);
            return russian
                       ? "Файл настроек был повреждён, поэтому настройки сброшены. Старый файл сохранён "
                         "как " +
                             kept + "."
                       : "The settings file was damaged, so the settings are back to their defaults. The old "
                         "file is kept as " +
                             kept + ".";
        }
        case PrefsNotice::Kind::LeftInPlace: {
            const std::string file = UserDirs::WithTilde(notice.file);
            return russian ? "Файл настроек " + file +
                                 " повреждён, и его не удалось переместить. Игра начнётся с настройками по "
                                 "умолчанию и не будет менять этот файл."
                           : "The settings file " + file +
                                 " is damaged and could not be moved aside. The game starts with the default "
                                 "settings and will not change that file.";
        }
        // This kind's text stands after the switch, so the function returns a string on every
        // path.
        case PrefsNotice::Kind::NotKept:
            break;
    }
    const std::string folder = UserDirs::WithTilde(notice.file.parent_path());
    return russian ? "Настройки не сохранятся: не удалось записать в " + folder + ": " +
                         ErrorWords(notice.error, true) + ". Игра продолжится с ними до закрытия."
                   : "Settings will not be kept: could not write to " + folder + ": " +
                         ErrorWords(notice.error, false) + ". The game goes on with them until it is closed.";
}

std::string GameController::RepairedSettingsText(bool russian) {
    return russian ? "Некоторые сохранённые настройки были неверны и сброшены к значениям по умолчанию."
                   : "Some saved settings were not valid and are back to their defaults.";
}

std::string GameController::KeysText(bool russian) {
    // U+00A0, the no-break space: the text breaks its lines at plain spaces only.
    const std::string nb = "\u00a0";
    // The browser keeps F12 for its developer tools: there the screenshot is the ◉ button's.
    const std::string shot = BrowserButtons::RunsInBrowser() ? "◉" : "F12";
    const std::vector<std::string> entries =
        russian
            ? std::vector<std::string>{"Пробел" + nb + "запись",
                                       "Enter" + nb + "слушать",
                                       "I" + nb + "повтор",
                                       "←" + nb + "→" + nb + "кусочки",
                                       "S" + nb + "сохранить",
                                       "Esc" + nb + "назад",
                                       shot + nb + "снимок" + nb + "экрана"}
            : std::vector<std::string>{
                  "Space" + nb + "record",        "Enter" + nb + "play", "I" + nb + "your" + nb + "imitation",
                  "←" + nb + "→" + nb + "pieces", "S" + nb + "save",     "Esc" + nb + "back",
                  shot + nb + "screenshot"};
    std::string text;
    for (const std::string& entry : entries) text += (text.empty() ? "" : nb + "· ") + entry;
    return text;
}

// Runs every frame and shows at most one notice. New ones are queued first, even while nothing can
// be shown, so none is lost behind an open panel.
void GameController::Notices() {
    const bool russian = Lang::UseRussian();
    // The wording is fixed when a notice is queued; a later change of language does not reach it.
    for (const PrefsNotice& notice : Prefs::TakeNotices()) notices_.push_back(NoticeText(notice, russian));
    // Nothing here lowers settingsRepaired, so the flag is what keeps this message from being
    // queued again on each frame.
    if (!repairedTold_ && Globals::settingsRepaired > 0) {
        repairedTold_ = true;
        notices_.push_back(RepairedSettingsText(russian));
    }
    // Without a panel or its text the notices simply stay in the queue.
    if (notices_.empty() || !label_Notice || !txt_Notice) return;
    // One panel at a time, once the step's labels have come in; the next notice after this one is gone.
    if (AnyPanelShown() || label_Notice->inProcess || Time::time() < 0.5f ||
        (Menu::main && Menu::main->cor_ShowLabelsForStep.IsRunning()))
        return;
    // The text is copied to the panel before pop_front destroys it, which is why the log line
    // reads it back from the panel.
    txt_Notice->text = notices_.front();
    notices_.pop_front();
    Log::Info("Notice shown: " + txt_Notice->text);
    label_Notice->Show();
}

ToastMessage* GameController::Toast(const std::string& en, const std::string& ru) {
    Menu* menu = Menu::main;
    if (!menu || !Globals::canvas) return nullptr;
    return menu->CreateToastMessage(Lang::UseRussian() ? ru : en,
                                    Globals::canvas->SurfaceToScreen(Menu::kToastAt));
}

void GameController::DeviceToast(Device device, const DeviceMessages::Text& text, float seconds) {
    Menu* menu = Menu::main;
    if (!menu || !Globals::canvas) return;
    // The old sound toast leaves the list before it is destroyed, so it no longer counts when the
    // new one's row is chosen.
    if (device == Device::Sound && soundToast_) {
        std::erase(deviceToasts_, soundToast_);
        Destroy(soundToast_->gameObject());
    }
    // A toast that has ended leaves a null Ref behind; dropping those frees their rows.
    std::erase_if(deviceToasts_, [](const Ref<ToastMessage>& t) { return !t; });
    // At most three rows: a fourth message takes the lowest again.
    const float row = float(deviceToasts_.size() % 3);
    // With one toast still shown the row is 1 and y is 160 + 200 = 360; with three shown, 3 % 3
    // gives row 0 and y is 160 again.
    ToastMessage* toast = menu->CreateToastMessage(
        Lang::UseRussian() ? text.ru : text.en,
        Globals::canvas->SurfaceToScreen(kDeviceToastAt + glm::vec2(0.f, row * kDeviceToastStep)));
    if (!toast) return;
    toast->lifetime = seconds;
    deviceToasts_.emplace_back(toast);
    if (device == Device::Sound) soundToast_ = Ref<ToastMessage>(toast);
}

void GameController::RefreshDeviceList() {
    Menu* menu = Menu::main;
    // A settings panel that does not exist counts as closed.
    if (menu && (!menu->label_Settings || menu->label_Settings->isHided)) menu->ChangeSettingsButtonsStates();
}

void GameController::OnMicrophoneLost(bool kept) {
    Log::Warning(kept ? "Told the player: the microphone went away, the recordings are kept"
                      : "Told the player: the microphone went away");
    DeviceToast(Device::Microphone,
                kept ? DeviceMessages::kMicrophoneLostKept : DeviceMessages::kMicrophoneLost);
    RefreshDeviceList();
}

void GameController::OnMicrophoneBack() {
    Log::Info("Told the player: a microphone is there again");
    // The panel's message no longer holds, and while it stays up it would keep the keys and
    // notices waiting.
    if (label_NoMicrophone && !label_NoMicrophone->isHided) label_NoMicrophone->Hide();
    DeviceToast(Device::Microphone, DeviceMessages::kMicrophoneBack);
    RefreshDeviceList();
}

void GameController::OnRecordWithoutMicrophone() {
    Menu* menu = Menu::main;
    // Without the permission its own panel says what to do.
    const bool permitted = Permissions::HasUserAuthorizedPermission(Permissions::kMicrophone);
    // If the permission is missing but there is no menu to hold its panel, the no-microphone panel
    // stands in.
    const Ref<UI_LabelEasing>& panel =
        permitted ? label_NoMicrophone : (menu ? menu->label_PermissionMicrophone : label_NoMicrophone);
    // Each further press of a record button may come here, so a panel already up is left alone.
    if (panel && panel->isHided) panel->Show();
}

// The first look only reports a device that is missing; after that only changes are told. Present,
// gone, present gives nothing, kSoundLost, kSoundBack, while missing and then present gives
// kNoSound, kSoundBack.
void GameController::WatchOutput() {
    // A changed generation discards what was known, so the next look counts as a first one: a
    // missing device is then told as kNoSound and not as kSoundLost.
    if (AudioOutput::generation() != outputGeneration_) {
        outputGeneration_ = AudioOutput::generation();
        outputKnown_ = false;
    }
    AudioOutputBackend& output = AudioOutput::backend();
    if (!output.UsesDevices()) return;
    // The start's message waits for the window's first second (the player sees the game come up), and
    // stays longer than the others.
    if (!outputKnown_ && Time::time() < kStartMessageDelay) return;
    const bool has = output.HasDevice();
    if (!outputKnown_) {
        if (!has) {
            Log::Warning("Told the player: no sound device");
            DeviceToast(Device::Sound, DeviceMessages::kNoSound, DeviceMessages::kStartToastSeconds);
        }
    } else if (has != outputHad_) {
        Log::Info(has ? "Told the player: a sound device is there again"
                      : "Told the player: the sound device went away");
        DeviceToast(Device::Sound, has ? DeviceMessages::kSoundBack : DeviceMessages::kSoundLost);
    }
    // Reached only when the device was really looked at; the early returns above leave the
    // remembered state as it was.
    outputKnown_ = true;
    outputHad_ = has;
}

void GameController::Keys() {
    // Keys coming up release what they pressed, wherever the game has moved since.
    for (auto it = held_.begin(); it != held_.end();) {
        if (Input::GetKeyUp(it->first) || !Input::GetKey(it->first)) {
            if (it->second) it->second->KeyUp();
            it = held_.erase(it);
        } else {
            ++it;
        }
    }
    // The donation panel at any time, also when the capture never started.
    if (Input::GetKeyDown(KeyCode::M) && Donate::main) Donate::main->ShowByKey();
    if (Input::GetKeyDown(KeyCode::Escape)) Back();
    if (Input::GetKeyDown(KeyCode::R) && RateThisApp::main) RateThisApp::main->ShowByKey();
    if (blurEffect) {
        if (Input::GetKeyDown(KeyCode::B)) blurEffect->CaptureAgain();
        if (Input::GetKeyDown(KeyCode::N) && blurEffect->isActiveAndEnabled()) blurEffect->Hide();
    }
    if (Input::GetKeyDown(KeyCode::F12)) TakeScreenshot();
    for (KeyCode key : kKeys) {
        // A held key repeats its down event: only the first counts.
        if (!Input::GetKeyDown(key) || held_.count(key)) continue;
        if (key == KeyCode::F1) {
            ShowKeys();
            continue;
        }
        MenuButton* button = ButtonForKey(key);
        if (!button) continue;
        if (key == KeyCode::Backspace) {
            const float now = Time::realtimeSinceStartup();
            if (now - backspaceAt_ > kStartOverWindow) {
                backspaceAt_ = now;
                backspaceToast_ = Ref<ToastMessage>(Toast("Press Backspace again to start over",
                                                          "Нажмите Backspace ещё раз, чтобы начать заново"));
                continue;
            }
            backspaceAt_ = -100.f;
            // Twice is the player's answer already: no question, and the toast goes with it.
            if (backspaceToast_) Destroy(backspaceToast_->gameObject());
            backspaceToast_ = {};
            if (Menu::main) Menu::main->StartOver();
            continue;
        }
        if (button->KeyDown()) held_[key] = button;
    }
}

void GameController::ShowKeys() {
    if (!AnyPanelShown()) Toast(KeysText(false), KeysText(true));
}

void GameController::TakeScreenshot() {
    ScreenCapture::RequestForPlayer();
}

void GameController::Back() {
    // A shown panel's cancel button first (Stay, No, Later: what Escape means there), then the menu's back
    // key, which closes what is still shown or, with nothing shown, asks whether to quit.
    if (const PanelKeys* keys = ShownPanelKeys())
        if (MenuButton* cancel = Usable(keys->cancel.get())) cancel->OnClick.Invoke();
    if (Menu::main)
        Menu::main->Back();
    else
        UI_LabelEasing::HideOnBackKey();
}

bool GameController::StartRoundFromFile(const std::string& path) {
    Recorder* recorder = Recorder::main;
    Menu* menu = Menu::main;
    if (!recorder || !menu) return false;
    if (originalLoad_) {
        Log::Warning("A file is being read as the original already; not taken: " + path);
        return false;
    }
    if (recorder->round().step != 0 || recorder->recFlag || recorder->processingOriginal() ||
        menu->cor_ShowLabelsForStep.IsRunning() || AnyPanelShown()) {
        Log::Warning("A dropped file starts a round only at step 0: " + path);
        return false;
    }
    // The decoding and the rate conversion of a minute take up to a second: never on the main thread.
    auto load = std::make_unique<OriginalLoad>();
    load->path = path;
    OriginalLoad* l = load.get();
    const int rate = Settings::sampleRate;
    load->reading = JobRunner::Shared().Submit([l, rate](const StopToken& stop) {
        l->result = ReadAudioFileStart(l->path, rate, double(Recorder::kOriginalLimit), stop.Flag());
    });
    originalLoad_ = std::move(load);
    recorder->OriginalFileComing();
    Log::Info("Reading " + path + " as the original");
    return true;
}

void GameController::TakeLoadedOriginal() {
    if (!originalLoad_ || !originalLoad_->reading.Ready()) return;
    // Cancelled before it ran only when the runner has been shut down: as good as stopped.
    if (originalLoad_->reading.Cancelled())
        originalLoad_->result.problem = AudioFileProblem::Stopped;
    else
        originalLoad_->reading.Get();
    const std::unique_ptr<OriginalLoad> load = std::move(originalLoad_);
    AudioFileRead& read = load->result;
    const std::string name = std::filesystem::path(load->path).filename().string();
    Recorder* recorder = Recorder::main;
    if (!read.ok()) {
        if (recorder) recorder->OriginalFileDropped();
        Log::Error("Cannot read " + load->path + ": " + read.error);
        FileToast(LangFile::RefusalText(name, read.problem, Lang::UseRussian()));
        return;
    }
    // The round was left meanwhile (the game is ending, or a round was begun some other way).
    if (!recorder || recorder->round().step != 0 || recorder->recFlag) {
        if (recorder) recorder->OriginalFileDropped();
        Log::Warning("The file read as the original is not taken, a round has begun meanwhile: " +
                     load->path);
        return;
    }
    if (read.cut) {
        Log::Warning("The file is longer than " + std::to_string(int(Recorder::kOriginalLimit)) +
                     " s; its first " + std::to_string(int(Recorder::kOriginalLimit)) +
                     " s are the original: " + load->path);
        FileToast(LangFile::CutText(name, int(Recorder::kOriginalLimit), Lang::UseRussian()));
    }
    recorder->ProcessOriginalFrom(std::move(read.samples));
}

void GameController::FileToast(const std::string& text) {
    Menu* menu = Menu::main;
    if (!menu || !Globals::canvas) return;
    // Where the other toasts stand, and long enough to read the reason.
    if (ToastMessage* toast =
            menu->CreateToastMessage(text, Globals::canvas->SurfaceToScreen(Menu::kToastAt)))
        toast->lifetime = kRefusalToastSeconds;
}

void GameController::StopLoadingOriginal() {
    if (!originalLoad_) return;
    // A reading that has not started never will; one that runs ends at its next block.
    originalLoad_->reading.Cancel();
    originalLoad_->reading.Wait();
    if (originalLoad_->reading.Cancelled()) originalLoad_->result.problem = AudioFileProblem::Stopped;
    originalLoad_->reading.Reset();
    Log::Info("The reading of " + originalLoad_->path +
              (originalLoad_->result.problem == AudioFileProblem::Stopped ? " was stopped part way"
                                                                          : " had ended") +
              " as the game ends");
    originalLoad_.reset();
}

void GameController::Update() {
    Recorder* recorder = Recorder::main;
    if (!recorder) return;
    Keys();
    Notices();
    TakeLoadedOriginal();
    for (const std::string& path : Input::droppedFiles()) StartRoundFromFile(path);
    // The command line's original, once the first step's labels have come in and no panel (the
    // no-microphone one at start-up, say) is in the way: it waits for the panel to be closed.
    if (!originalFile.empty() && Time::time() > 1.f && Menu::main &&
        !Menu::main->cor_ShowLabelsForStep.IsRunning() && !AnyPanelShown()) {
        const std::string path = std::move(originalFile);
        originalFile.clear();
        StartRoundFromFile(path);
    }
    if (recorder->round().step == 4 && label_ResultTip && !label_ResultTip->isHided) label_ResultTip->Hide();
    WatchOutput();
    // Once, at the start: the capture-start task has ended without a first sample (or never ran for want
    // of a device). Later losses are told by the recorder's event. Without the permission the recorder
    // shows its own panel.
    if (micStartChecked_ || Time::frameCount() <= 2 || recorder->cor_InitMicrophone.IsRunning()) return;
    micStartChecked_ = true;
    if (!recorder->isMicrophoneInitialized &&
        Permissions::HasUserAuthorizedPermission(Permissions::kMicrophone)) {
        Log::Warning("No microphone: the no-microphone panel is shown");
        if (label_NoMicrophone) label_NoMicrophone->Show();
    }
}
