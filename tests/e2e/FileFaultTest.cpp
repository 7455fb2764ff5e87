// The whole game when its files fail it: a damaged preferences file, preferences that cannot be written, a
// music folder that cannot be written when the player saves. Each case runs the real game scene in
// English and in Russian and ends with the game still running, the player told in words on screen, and
// nothing already recorded or saved lost.
//
// The unwritable places hold for root too (the tests run as root in CI): a path under a regular file, and
// a file-size limit (RLIMIT_FSIZE, with SIGXFSZ ignored as the game ignores it).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "e2e/GameFixture.h"
#include "platform/MediaSaver.h"
#include "platform/SystemLanguage.h"
#include "platform/UserDirs.h"
#include "platform/ui/Text.h"
#include "util/Settings.h"

namespace {

using namespace e2etest;
using json = nlohmann::json;

void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A limit on the size of every file this process writes while it lives; a write past it fails with EFBIG
// (SIGXFSZ is ignored, as in the game).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, old_.rlim_max};
        ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldHandler_);
    }
    bool Ok() const { return ok_; }

  private:
    rlimit old_{};
    sighandler_t oldHandler_ = SIG_DFL;
    bool ok_ = false;
};

class FileFaults : public GameFixture, public ::testing::WithParamInterface<SystemLanguage> {
  protected:
    void SetUp() override {
        Locale::SetOverride(GetParam());
        prefsDir_ = testenv::FreshDir("prefs");
        setenv("TALOMIR_PREFS_DIR", prefsDir_.c_str(), 1);
        Prefs::Reset();
    }
    void TearDown() override {
        GameFixture::TearDown();
        unsetenv("TALOMIR_PREFS_DIR");
        Prefs::Reset();
        Locale::SetOverride(std::nullopt);
    }
    // The game starts (with the preferences made ready by the test).
    void StartGame() { GameFixture::SetUp(); }
    bool Russian() const { return GetParam() == SystemLanguage::Russian; }

    // The notice panel comes up once the first step is shown; its text.
    std::string NoticeShown() {
        const Ref<UI_LabelEasing>& panel = game_.controller->label_Notice;
        if (!Until([&] { return Shown(panel); }, 5.f)) return "";
        return game_.controller->txt_Notice->text;
    }
    void CloseNotice() {
        const Ref<UI_LabelEasing>& panel = game_.controller->label_Notice;
        Click(panel->gameObject()->FindChild("OK"), "OK");
        ASSERT_TRUE(Until([&] { return panel->isHided && !panel->inProcess; }, 2.f));
    }
    // The game goes on: an original is recorded and sliced.
    void RecordAnOriginal() {
        ASSERT_TRUE(Until([&] { return game_.recorder->isMicrophoneInitialized && Settled(); }, 5.f));
        RecordWith(game_.menu->mBtn_Step0_Record, loopSeconds_ + 0.1f, "the original");
        ASSERT_TRUE(Until([&] { return SettledAt(1); })) << LogText();
        EXPECT_GE(game_.recorder->round().pieces.size(), 1u);
    }
    json StoredPrefs() { return json::parse(ReadText(prefsDir_ / "prefs.json"), nullptr, false); }

    fs::path prefsDir_;
};

TEST_P(FileFaults, ADamagedSettingsFileIsSetAsideTheGameStartsAfreshAndThePlayerIsToldWhereItIsKept) {
    const std::string damaged = R"({"SystemCounter": 7, "Settings_SegmentLength": 2.)";
    WriteText(prefsDir_ / "prefs.json", damaged);
    StartGame();
    ASSERT_FALSE(HasFatalFailure());

    const std::string notice = NoticeShown();
    Shot("notice-set-aside");
    const fs::path kept = prefsDir_ / "prefs.json.bad-1";
    EXPECT_EQ(ReadText(kept), damaged) << "the player's old file is kept whole";
    EXPECT_NE(notice.find(UserDirs::WithTilde(kept)), std::string::npos) << notice;
    EXPECT_NE(notice.find(Russian() ? "сброшены" : "back to their defaults"), std::string::npos) << notice;
    // A first run: the first-run values, stored again.
    EXPECT_EQ(Globals::systemCounter, 1);
    EXPECT_EQ(Settings::segmentLength, 1.5f);
    EXPECT_TRUE(Settings::recordClick);
    const json stored = StoredPrefs();
    ASSERT_FALSE(stored.is_discarded());
    EXPECT_EQ(stored.value("SystemCounter", 0), 1);
    EXPECT_EQ(stored.value("Settings_SegmentLength", 0.0), 1.5);

    CloseNotice();
    RecordAnOriginal();
    EXPECT_TRUE(game_.controller->label_Notice->isHided) << "one notice, once";
}

TEST_P(FileFaults, StoredSettingsOutOfRangeAreSetBackAndThePlayerIsTold) {
    WriteText(prefsDir_ / "prefs.json",
              R"({"SystemCounter": 3, "Settings_MicDevice": -4, "Settings_SegmentLength": 40.0,
                  "Settings_RecordClick": 1, "Settings_NormalizeVolume": 0, "Settings_ShowTips": 1,
                  "UniqueID": "0123456789abcdef0123456789abcdef"})");
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(NoticeShown(), GameController::RepairedSettingsText(Russian()));
    Shot("notice-repaired");
    EXPECT_EQ(Globals::systemCounter, 4) << "a later run, still counted";
    EXPECT_EQ(Settings::segmentLength, 1.5f);
    EXPECT_EQ(Settings::micDevice, 0);
    EXPECT_EQ(StoredPrefs().value("Settings_SegmentLength", 0.0), 1.5);
    CloseNotice();
}

TEST_P(FileFaults, ASettingsFolderThatCannotBeWrittenIsToldOnceAndTheGameGoesOnWithTheValuesInMemory) {
    // No folder can be made under a regular file, not even by root.
    const fs::path blocker = prefsDir_ / "blocker";
    WriteText(blocker, "a file");
    setenv("TALOMIR_PREFS_DIR", (blocker / "talomir").c_str(), 1);
    Prefs::Reset();
    StartGame();
    ASSERT_FALSE(HasFatalFailure());

    const std::string notice = NoticeShown();
    Shot("notice-not-kept");
    PrefsNotice expected;
    expected.file = blocker / "talomir" / "prefs.json";
    expected.error = ENOTDIR;
    EXPECT_EQ(notice, GameController::NoticeText(expected, Russian()));
    EXPECT_NE(notice.find(Russian() ? "Настройки не сохранятся" : "Settings will not be kept"),
              std::string::npos);
    EXPECT_NE(notice.find(UserDirs::WithTilde(blocker / "talomir")), std::string::npos) << notice;
    CloseNotice();

    // A change saved on the settings screen stays for this run, without a second notice.
    Menu* menu = game_.menu;
    ASSERT_TRUE(Until([&] { return Settled(); }, 5.f));
    Click(menu->mBtn_Step0_Settings, "settings");
    ASSERT_TRUE(Until([&] { return Shown(menu->label_Settings); }, 3.f));
    Click(menu->mBtn_Settings_Tips_CheckBox, "show tips");
    Click(menu->label_Settings->gameObject()->FindChild("Save"), "save the settings");
    ASSERT_TRUE(
        Until([&] { return menu->label_Settings->isHided && !menu->label_Settings->inProcess; }, 3.f));
    EXPECT_FALSE(Settings::showTips);
    EXPECT_EQ(Prefs::GetInt("Settings_ShowTips", -1), 0) << "kept in memory";
    Seconds(1.f);
    EXPECT_TRUE(game_.controller->label_Notice->isHided) << "the player is told once";
    int cannotWrite = 0;
    for (const auto& line : log_.Lines())
        cannotWrite += line.text.find("Prefs: cannot write") != std::string::npos;
    EXPECT_EQ(cannotWrite, 1);
    EXPECT_TRUE(fs::is_regular_file(blocker));
    RecordAnOriginal();
}

TEST_P(FileFaults, AMusicFolderThatCannotBeWrittenKeepsTheRoundAndALaterSaveWorks) {
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    PlayRoundByClicks(/*save=*/false);
    ASSERT_FALSE(HasFatalFailure());
    Recorder* rec = game_.recorder;
    Menu* menu = game_.menu;
    const AudioClipPtr original = rec->round().original, result = rec->round().result;
    const int originalSamples = original->samples(), resultSamples = result->samples();
    const size_t slices = rec->round().pieces.size();

    const fs::path blocker = testenv::FreshDir("blocked") / "Music";
    WriteText(blocker, "a file");
    struct Fault {
        const char* name;
        fs::path music;
        int error;
        rlim_t sizeLimit;  // 0: none
    };
    const Fault faults[] = {
        {"under-a-file", blocker, ENOTDIR, 0},
        // The folder can be made, but not one whole file written in it.
        {"size-limit", music_, EFBIG, 16 * 1024},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        setenv("XDG_MUSIC_DIR", f.music.c_str(), 1);
        Click(Find("Step4_Save"), "save");
        ASSERT_TRUE(Until([&] { return Shown(menu->label_Save); }, 2.f));
        {
            std::optional<FileSizeLimit> limit;
            if (f.sizeLimit) {
                limit.emplace(f.sizeLimit);
                ASSERT_TRUE(limit->Ok());
            }
            Click(menu->label_Save->gameObject()->FindChild(f.error == EFBIG ? "Result" : "Original"),
                  "save");
        }
        ASSERT_TRUE(Until([&] { return Shown(menu->label_SaveFailed); }, 3.f)) << LogText();
        Shot(std::string("save-failed-") + f.name);
        MediaSaveResult failed;
        failed.folder = f.music / "Talomir";
        failed.error = f.error;
        const std::string& text = menu->txt_SaveFailed->text;
        EXPECT_EQ(text, failed.FailureMessage(Russian()));
        EXPECT_NE(text.find(Russian() ? "Ничего не потеряно." : "Nothing was lost."), std::string::npos)
            << text;
        EXPECT_NE(text.find(UserDirs::WithTilde(f.music / "Talomir")), std::string::npos) << text;
        // Nothing is left where the save failed, not even a temporary file.
        if (fs::is_directory(f.music / "Talomir")) {
            EXPECT_TRUE(fs::is_empty(f.music / "Talomir"));
        }
        Click(menu->label_SaveFailed->gameObject()->FindChild("OK"), "OK");
        ASSERT_TRUE(Until(
            [&] { return menu->label_SaveFailed->isHided && !menu->label_SaveFailed->inProcess; }, 2.f));
        // The round is as it was.
        EXPECT_EQ(rec->round().step, 4);
        EXPECT_EQ(rec->round().original, original);
        EXPECT_EQ(rec->round().result, result);
        EXPECT_EQ(rec->round().original->samples(), originalSamples);
        EXPECT_EQ(rec->round().result->samples(), resultSamples);
        EXPECT_EQ(rec->round().pieces.size(), slices);
    }
    // Once the folder can be written the same round saves whole.
    setenv("XDG_MUSIC_DIR", music_.c_str(), 1);
    SaveBoth();
    ExpectTwoSavedFiles();
}

INSTANTIATE_TEST_SUITE_P(Languages, FileFaults,
                         ::testing::Values(SystemLanguage::English, SystemLanguage::Russian),
                         [](const auto& info) {
                             return info.param == SystemLanguage::Russian ? std::string("Russian")
                                                                          : std::string("English");
                         });

}  // namespace
