#include "recording/RecorderScene.h"

#include <cstdint>
#include <fstream>
#include <map>

namespace rectest {

// Each pair of text and speed is synthesized once per process, since every synthesis starts an
// external program; later calls return a copy of the cached samples.
std::vector<float> Speech(const std::string& text, int wordsPerMinute) {
    static std::map<std::string, std::vector<float>> cache;
    const std::string key = text + "|" + std::to_string(wordsPerMinute);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto path = testenv::FreshDir("speech") / "speech.wav";
    std::string quoted;
    // The text goes to the shell in single quotes, where a quote cannot be escaped. Each one
    // therefore closes the string, adds an escaped quote and opens the string again: it's becomes
    // 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    const std::string cmd = "espeak-ng -s " + std::to_string(wordsPerMinute) + " -w '" + path.string() +
                            "' '" + quoted + "' >/dev/null 2>&1";
    EXPECT_EQ(testenv::Shell(cmd), 0) << cmd;
    std::vector<float> samples;
    std::string error;
    EXPECT_TRUE(ReadAudioFileMono(path.string(), kRate, samples, error)) << error;
    cache[key] = samples;
    return samples;
}

// Writes mono 32-bit float samples behind a 44-byte header. Numbers go out as they lie in memory,
// so the host must be little-endian, as the format is. The stream closes on return, and the file
// can then be opened at once.
void WriteFloatWav(const std::filesystem::path& path, const std::vector<float>& samples, int rate) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = uint32_t(samples.size() * 4);
    out.write("RIFF", 4);
    // The size leaves out the first 8 bytes of the file: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36. Two samples give 36 + 8 = 44 in a file of 52 bytes.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(3);  // IEEE float
    u16(1);
    u32(uint32_t(rate));
    u32(uint32_t(rate) * 4);
    u16(4);
    u16(32);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(bytes));
}

// These services are static and outlive a test, so whatever an earlier test set is taken back here
// before anything is built.
void RecorderScene::SetUp() {
    Prefs::Reset();
    Input::Reset();
    Canvas::SetScreenSize({1080, 1920});
    Canvas::SetRenderBackend(nullptr);
    Text::SetBackend(nullptr);
    Permissions::SetMicrophone(std::nullopt);
    Microphone::SetFilePath("");
    mic = &HeadlessMicrophone::Install();
    AudioClock::Set(nullptr);
    Log::SetEchoToStderr(false);
}

// The scene goes first, so its components end while the microphone backend is still in place;
// captures left open are closed after that.
void RecorderScene::TearDown() {
    rt.scene().Teardown();
    Microphone::EndAll();
    Microphone::SetFilePath("");
    Permissions::SetMicrophone(std::nullopt);
    AudioClock::Set(nullptr);
    Input::Reset();
    Log::SetEchoToStderr(true);
}

namespace {

MenuButton* Button(Scene& s, GameObject* parent, const std::string& name, glm::vec2 at, bool twoStates) {
    GameObject* o = s.CreateObject(name, parent);
    o->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0.5f, 0.5f}, at, {200, 120});
    o->AddComponent<Image>();
    auto* label = o->AddComponent<UI_LabelEasing>();
    // Both positions are the same, so showing or hiding the button does not move it.
    label->showedPosition = at;
    label->hidedPosition = at;
    label->showDuration = label->hideDuration = 0.2f;
    label->deactivateOnHided = false;
    auto* b = o->AddComponent<MenuButton>();
    if (twoStates) {
        b->buttonType = MenuButton::ButtonType::RegularMulti;
        // One child object per state, in the order of the state numbers, such as Record_State0 and
        // Record_State1.
        for (int k = 0; k < 2; ++k)
            b->multiStateObjects.push_back(s.CreateObject(name + "_State" + std::to_string(k), o));
    }
    return b;
}

UI_LabelEasing* Label(Scene& s, GameObject* parent, const std::string& name) {
    GameObject* o = s.CreateObject(name, parent);
    o->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 100});
    auto* label = o->AddComponent<UI_LabelEasing>();
    label->showDuration = label->hideDuration = 0.2f;
    label->deactivateOnHided = false;
    return label;
}

}  // namespace

void RecorderScene::Build(const SceneOptions& options) {
    rt.Load([&](Scene& s) {
        s.CreateObject("Globals")->AddComponent<Globals>();
        GameObject* canvasObject = s.CreateObject("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();

        // The timer first: the recorder's automatic stops read its value of the same frame.
        GameObject* timerObject = s.CreateObject("Timer", canvasObject);
        timerText = timerObject->AddComponent<Text>();
        timer = timerObject->AddComponent<Timer>();

        GameObject* menuObject = s.CreateObject("Menu", canvasObject);
        menu = menuObject->AddComponent<Menu>();
        menu->mBtn_Step0_Record = Button(s, menuObject, "Record", {0, -600}, true);
        menu->mBtn_Step0_Settings = Button(s, menuObject, "Settings", {300, -600}, false);
        menu->mBtn_Step1_PlaySegment = Button(s, menuObject, "PlaySegment", {-300, -600}, true);
        menu->mBtn_Step1_RecordSolveSegment = Button(s, menuObject, "RecordSolve", {0, -400}, true);
        menu->mBtn_Step1_PrevSegment = Button(s, menuObject, "Prev", {-400, -200}, false);
        menu->mBtn_Step1_NextSegment = Button(s, menuObject, "Next", {400, -200}, false);
        menu->mBtn_Step3_PlaySolve = Button(s, menuObject, "PlaySolve", {0, -500}, true);
        menu->mBtn_Step3_StartOver = Button(s, menuObject, "StartOver", {300, -500}, false);
        menu->mBtn_Step4_PlayOriginal = Button(s, menuObject, "PlayOriginal", {-300, -500}, true);
        GameObject* counter = s.CreateObject("SegmentID", canvasObject);
        auto* lang = counter->AddComponent<Lang>();
        lang->eng = "Segment";
        lang->rus = "Сегмент";
        menu->txt_SegmentID = counter->AddComponent<Text>();
        menu->mat_SegmentLine = SegmentLine::CreateMaterial();
        sets.assign(6, {});
        menu->list_ButtonSet.resize(6);
        for (int k = 0; k < 6; ++k)
            for (int j = 0; j < 2; ++j) {
                auto* label = Label(s, menuObject, "Set" + std::to_string(k) + "_" + std::to_string(j));
                sets[size_t(k)].push_back(label);
                menu->list_ButtonSet[size_t(k)].labels_Set.push_back(label);
            }
        menu->label_Step1_StartOver = sets[1][1];
        menu->label_Step2_Complete = sets[3][0];
        menu->label_Step2_Back = sets[3][1];
        menu->label_Step3_StartOver = sets[4][1];
        errorLabel = Label(s, canvasObject, "Error");
        menu->label_Error = errorLabel;
        errors = errorLabel->gameObject()->AddComponent<LangError>();
        menu->langError_txt = errors;
        errors->lines = {{"Too short", "Слишком коротко"}, {"Silent", "Тишина"}, {"Other", "Другое"}};
        errorLabel->gameObject()->AddComponent<Text>();
        permissionLabel = Label(s, canvasObject, "PermissionMicrophone");
        menu->label_PermissionMicrophone = permissionLabel;

        GameObject* audio = s.CreateObject("Audio");
        player = audio->AddComponent<AudioSource>();

        if (options.display) view = TrackView::Build(s);

        GameObject* recorderObject = s.CreateObject("Recorder");
        recorder = recorderObject->AddComponent<Recorder>();
        recorder->aSrc = player;
        recorder->filterData = recorderObject->AddComponent<FilterData>();
        recorder->debug = options.debug;
        micPositionText = s.CreateObject("MicPosition", canvasObject)->AddComponent<Text>();
        micLatencyText = s.CreateObject("MicLatency", canvasObject)->AddComponent<Text>();
        recorder->txt_micPosition = micPositionText;
        recorder->txt_micLatency = micLatencyText;
        GameObject* field = s.CreateObject("Threshold", canvasObject);
        field->AddComponent<RectTransform>();
        thresholdField = field->AddComponent<InputField>();
        recorder->input_Threshold = thresholdField;
        RoundPresenter::Bind(*recorder, menu);
        if (options.extra) options.extra();
    });
    Globals::canvas = canvas;
    Settings::recordClick = options.recordClick;
    rt.Step();
    RunUntil([&] { return recorder->isMicrophoneInitialized || !recorder->cor_InitMicrophone.IsRunning(); },
             3.f);
}

void RecorderScene::RecordOriginalOf(const std::vector<float>& samples, float tail) {
    recorder->RecordOriginal_StartStop();
    Feed(samples);
    StepSeconds(float(samples.size()) / kRate + tail);
    recorder->RecordOriginal_StartStop();
    FinishProcessing();
}

// Unlike the helper above, this returns right after the stop, so the caller has to run the
// processing before it reads a result.
void RecorderScene::RecordSolveOf(const std::vector<float>& samples, float tail) {
    recorder->RecordSolve_StartStop();
    Feed(samples);
    StepSeconds(float(samples.size()) / kRate + tail);
    recorder->RecordSolve_StartStop();
}

}  // namespace rectest
