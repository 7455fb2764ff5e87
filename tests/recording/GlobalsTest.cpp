#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/Headless.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/ui/Canvas.h"
#include "support/TestEnv.h"
#include "util/Globals.h"
#include "util/Settings.h"

namespace {

// Accepts exactly 32 characters from 0-9 and a-f. Capitals fail here although the store may hold
// them: this is the form of a newly made identifier, not the test for keeping a stored one.
bool IsLowerHex32(const std::string& id) {
    if (id.size() != 32) return false;
    for (char ch : id)
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return false;
    return true;
}

// Reads Settings in its own Awake, as the game's components do once Globals has run.
class SettingsReader : public Component {
  public:
    // Neither field gets -1 from the game, so -1 in a check means that Awake never ran, while 30
    // and 0 would mean that it ran before Globals had set its values.
    float clipLengthAtAwake = -1;
    int systemCounterAtAwake = -1;
    void Awake() override {
        clipLengthAtAwake = Settings::clipLength;
        systemCounterAtAwake = Globals::systemCounter;
    }
};

// One start of the game: a fresh process (the store reads its file again) and the scene with the Globals
// object first, then a "Canvas" object and a component that reads the values.
struct GameStart {
    // Dropping the store's state first is what makes this count as a new process: values the test
    // has set survive only if they have reached the file.
    explicit GameStart(bool withCanvas = true) {
        Prefs::Reset();
        rt = std::make_unique<HeadlessRuntime>();
        rt->Load([&](Scene& s) {
            s.clock.targetFrameRate = 30;  // the start-up step asks for 60
            s.CreateObject("Globals")->AddComponent<Globals>();
            // Created after Globals, yet Globals::canvas is expected to point to it, so finding
            // the canvas must not depend on the order of creation. Without it the pointer stays
            // null.
            if (withCanvas) canvas = s.CreateObject("Canvas")->AddComponent<Canvas>();
            reader = s.CreateObject("Menu")->AddComponent<SettingsReader>();
        });
        rt->Step();
    }
    // Owns the scene, so the two raw pointers below are valid only as long as this object lives.
    // Its destruction also resets Globals and Settings.
    std::unique_ptr<HeadlessRuntime> rt;
    SettingsReader* reader = nullptr;
    Canvas* canvas = nullptr;
};

class GlobalsStartUp : public ::testing::Test {
  protected:
    // The directory is switched before the reset, so that the next read of the store cannot bring
    // back the values of the directory used before.
    void SetUp() override {
        dir_ = testenv::FreshDir("prefs");
        setenv("TALOMIR_PREFS_DIR", dir_.c_str(), 1);
        Prefs::Reset();
    }
    // Runs after the test body has ended, so any GameStart local to the body is already gone when
    // the directory is switched back.
    void TearDown() override {
        unsetenv("TALOMIR_PREFS_DIR");
        Prefs::Reset();
    }
    // Reads the file past Prefs, so a value held only in memory does not count as stored. Parsing
    // runs without exceptions: a missing or broken file gives a discarded value, for which
    // is_object() is false.
    nlohmann::json StoredFile() const {
        std::ifstream in(dir_ / "prefs.json");
        std::stringstream text;
        text << in.rdbuf();
        return nlohmann::json::parse(text.str(), nullptr, false);
    }
    std::filesystem::path dir_;
};

}  // namespace

TEST_F(GlobalsStartUp, FirstRunSeedsTheStoreWithTheStartUpValues) {
    GameStart start;

    EXPECT_EQ(Prefs::GetInt("SystemCounter"), 1);
    EXPECT_EQ(Prefs::GetInt("Settings_MicDevice", -1), 0);
    EXPECT_EQ(Prefs::GetFloat("Settings_SegmentLength"), 1.5f);
    EXPECT_EQ(Prefs::GetInt("Settings_RecordClick"), 1);
    EXPECT_EQ(Prefs::GetInt("Settings_NormalizeVolume", -1), 0);
    EXPECT_EQ(Prefs::GetInt("Settings_ShowTips"), 1);
    EXPECT_EQ(Prefs::GetInt("Settings_Sounds"), 1);
    EXPECT_TRUE(IsLowerHex32(Prefs::GetString("UniqueID"))) << Prefs::GetString("UniqueID");

    // On disk, with the segment length a float and the rest ints.
    const auto file = StoredFile();
    ASSERT_TRUE(file.is_object());
    EXPECT_TRUE(file["Settings_SegmentLength"].is_number_float());
    for (const char* key : {"SystemCounter", "Settings_MicDevice", "Settings_RecordClick",
                            "Settings_NormalizeVolume", "Settings_ShowTips"})
        EXPECT_TRUE(file[key].is_number_integer()) << key;

    EXPECT_EQ(Globals::systemCounter, 1);
    EXPECT_EQ(Globals::uniqueID, Prefs::GetString("UniqueID"));
    EXPECT_EQ(Globals::samplesWindowSize, 2205);
    EXPECT_EQ(Globals::roundCounter, 0);
    EXPECT_EQ(start.rt->scene().clock.targetFrameRate, 60);

    EXPECT_EQ(Settings::micDevice, 0);
    EXPECT_EQ(Settings::sampleRate, 22050);
    EXPECT_EQ(Settings::clipLength, 60.f);
    EXPECT_EQ(Settings::segmentLength, 1.5f);
    EXPECT_EQ(Settings::shortClipSearchRange, 1.f);
    EXPECT_EQ(Settings::thresholdFactor, 2.f);
    EXPECT_FALSE(Settings::normalizeVolume);
    EXPECT_TRUE(Settings::recordClick);
    EXPECT_TRUE(Settings::showTips);

    // Components made after Globals already see the start-up values in their own Awake.
    EXPECT_EQ(start.reader->clipLengthAtAwake, 60.f);
    EXPECT_EQ(start.reader->systemCounterAtAwake, 1);
}

TEST_F(GlobalsStartUp, ThirdStartCountsThreeAndKeepsTheFirstIdentifier) {
    // A copy is needed, because Globals::uniqueID is emptied when the first scene is torn down.
    // Each earlier start has its own block, so its scene is gone before the next one loads, and
    // the counter goes 1, 2, 3.
    std::string firstID;
    {
        GameStart first;
        firstID = Globals::uniqueID;
    }
    { GameStart second; }
    GameStart third;
    EXPECT_EQ(Globals::systemCounter, 3);
    EXPECT_EQ(Prefs::GetInt("SystemCounter"), 3);
    EXPECT_EQ(Globals::uniqueID, firstID);
    EXPECT_EQ(Prefs::GetString("UniqueID"), firstID);
    EXPECT_EQ(third.reader->systemCounterAtAwake, 3);
}

TEST_F(GlobalsStartUp, StoredChoicesReplaceOnlyTheUserSettings) {
    // A stored counter makes the next start a later run, which reads the choices instead of
    // seeding them. It goes from 7 to 8. The choices all differ from the first-run values, so a
    // value that was not read would show.
    Prefs::SetInt("SystemCounter", 7);
    Prefs::SetInt("Settings_MicDevice", 2);
    Prefs::SetFloat("Settings_SegmentLength", 2.25f);
    Prefs::SetInt("Settings_RecordClick", 0);
    Prefs::SetInt("Settings_NormalizeVolume", 1);
    Prefs::SetInt("Settings_ShowTips", 0);
    Prefs::SetString("UniqueID", "0123456789abcdef0123456789abcdef");

    GameStart start;
    EXPECT_EQ(Settings::micDevice, 2);
    EXPECT_EQ(Settings::segmentLength, 2.25f);
    EXPECT_FALSE(Settings::recordClick);
    EXPECT_TRUE(Settings::normalizeVolume);
    EXPECT_FALSE(Settings::showTips);
    // The fixed audio parameters always take the start-up values.
    EXPECT_EQ(Settings::sampleRate, 22050);
    EXPECT_EQ(Settings::clipLength, 60.f);
    EXPECT_EQ(Settings::shortClipSearchRange, 1.f);
    EXPECT_EQ(Settings::thresholdFactor, 2.f);
    EXPECT_EQ(Globals::systemCounter, 8);
    EXPECT_EQ(Globals::uniqueID, "0123456789abcdef0123456789abcdef");
    // A later run writes nothing but the counter.
    EXPECT_EQ(Prefs::GetInt("Settings_MicDevice"), 2);
    EXPECT_EQ(Prefs::GetFloat("Settings_SegmentLength"), 2.25f);
}

TEST_F(GlobalsStartUp, StoredIntsReadAsTrueOnlyWhenGreaterThanZero) {
    struct Case {
        int stored;
        bool read;
    };
    // The values 5 and -1 pin down the rule: a comparison with 1 would read 5 as false, and a test
    // for non-zero would read -1 as true.
    for (const Case c : {Case{5, true}, Case{1, true}, Case{0, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.stored);
        Prefs::Reset();
        // The store still holds what the start of the previous case wrote, so it is emptied before
        // the three values under test are set. The keys left out take the repair path and are not
        // checked here.
        Prefs::DeleteAll();
        Prefs::SetInt("SystemCounter", 1);
        Prefs::SetInt("Settings_RecordClick", c.stored);
        Prefs::SetInt("Settings_NormalizeVolume", c.stored);
        Prefs::SetInt("Settings_ShowTips", c.stored);
        GameStart start;
        EXPECT_EQ(Settings::recordClick, c.read);
        EXPECT_EQ(Settings::normalizeVolume, c.read);
        EXPECT_EQ(Settings::showTips, c.read);
    }
}

TEST_F(GlobalsStartUp, BadStoredChoicesTakeTheirFirstRunValuesAndAreWrittenBack) {
    // The capitals at the end are deliberate: a stored identifier in mixed case is valid and must
    // come back unchanged.
    const std::string id = "0123456789abcdef0123456789ABCDEF";
    // Each choice differs from its first-run value (2 against 0, 2.5 against 1.5, 0 against 1, 1
    // against 0), so a repaired key can be told from one that was kept.
    const nlohmann::json good = {{"SystemCounter", 4},
                                 {"Settings_MicDevice", 2},
                                 {"Settings_SegmentLength", 2.5},
                                 {"Settings_RecordClick", 0},
                                 {"Settings_NormalizeVolume", 1},
                                 {"Settings_ShowTips", 0},
                                 {"UniqueID", id}};
    struct Case {
        const char* key;
        nlohmann::json stored;  // null: the key is missing
    };
    // One bad key per case, by absence, by type or by range. Text is refused even where it spells
    // a usable number, and so is a fraction where an integer belongs. Of the identifiers, one has
    // the right length but ends in a letter that is no hex digit, and another has only 16 digits.
    const Case cases[] = {
        {"Settings_MicDevice", nullptr},
        {"Settings_MicDevice", -1},
        {"Settings_MicDevice", "1"},
        {"Settings_MicDevice", 1.5},
        {"Settings_SegmentLength", nullptr},
        {"Settings_SegmentLength", 0},
        {"Settings_SegmentLength", 0.75},
        {"Settings_SegmentLength", 3.25},
        {"Settings_SegmentLength", "2"},
        {"Settings_RecordClick", nullptr},
        {"Settings_RecordClick", 0.5},
        {"Settings_NormalizeVolume", "yes"},
        {"Settings_ShowTips", nullptr},
        {"UniqueID", nullptr},
        {"UniqueID", ""},
        {"UniqueID", "0123456789abcdef0123456789abcdeg"},
        {"UniqueID", "0123456789abcdef"},
        {"UniqueID", 12345},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.dump());
        nlohmann::json file = good;
        // Null stands for an absent key, so the key is erased rather than written as a JSON null.
        if (c.stored.is_null())
            file.erase(c.key);
        else
            file[c.key] = c.stored;
        // Written past Prefs, whose typed setters could not store a value of the wrong type. The
        // temporary stream closes at the end of the statement, so the file is complete before the
        // start reads it.
        std::ofstream(dir_ / "prefs.json") << file.dump();
        LogCapture log;
        GameStart start;
        EXPECT_TRUE(log.Contains(LogLevel::Warning, c.key));
        EXPECT_EQ(Globals::systemCounter, 5);
        // The bad key has its first-run value, in Settings and in the store; the others are as stored.
        const nlohmann::json stored = StoredFile();
        const std::string key = c.key;
        EXPECT_EQ(Settings::micDevice, key == "Settings_MicDevice" ? 0 : 2);
        EXPECT_EQ(Settings::segmentLength, key == "Settings_SegmentLength" ? 1.5f : 2.5f);
        // The stored value is 0 and the first-run value 1, so this is true just when its own key
        // was the bad one. For the volume below it is the other way round: stored 1, first-run 0.
        EXPECT_EQ(Settings::recordClick, key == "Settings_RecordClick");
        EXPECT_EQ(Settings::normalizeVolume, key != "Settings_NormalizeVolume");
        EXPECT_EQ(Settings::showTips, key == "Settings_ShowTips");
        if (key == "UniqueID") {
            // A replacement identifier cannot be predicted, so only its form is checked, and that
            // the store holds the same one.
            EXPECT_TRUE(IsLowerHex32(Globals::uniqueID)) << Globals::uniqueID;
            EXPECT_EQ(stored["UniqueID"], Globals::uniqueID);
        } else {
            EXPECT_EQ(Globals::uniqueID, id);
        }
        EXPECT_EQ(stored["Settings_MicDevice"], Settings::micDevice);
        EXPECT_EQ(stored["Settings_SegmentLength"], double(Settings::segmentLength));
        EXPECT_EQ(stored["Settings_RecordClick"], Settings::recordClick ? 1 : 0);
        EXPECT_EQ(stored["Settings_NormalizeVolume"], Settings::normalizeVolume ? 1 : 0);
        EXPECT_EQ(stored["Settings_ShowTips"], Settings::showTips ? 1 : 0);
    }
}

TEST_F(GlobalsStartUp, AStoreWithOnlyTheCounterIsRepairedOnceAndThenPlayable) {
    std::ofstream(dir_ / "prefs.json") << R"({"SystemCounter":3})";
    std::string id;
    {
        GameStart start;
        EXPECT_EQ(Globals::systemCounter, 4);
        EXPECT_EQ(Settings::segmentLength, 1.5f);
        EXPECT_TRUE(Settings::recordClick);
        EXPECT_TRUE(Settings::showTips);
        EXPECT_FALSE(Settings::normalizeVolume);
        EXPECT_TRUE(IsLowerHex32(Globals::uniqueID));
        id = Globals::uniqueID;
    }
    // The next start finds nothing to repair and keeps the identifier.
    LogCapture log;
    // The log capture is opened after the first start has ended, so the repair warnings of that
    // start are not counted. This start needs its canvas, since a missing one would log a warning
    // too.
    GameStart again;
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    EXPECT_EQ(Globals::systemCounter, 5);
    EXPECT_EQ(Globals::uniqueID, id);
}

TEST_F(GlobalsStartUp, TheRunCounterStaysAtItsLargestValue) {
    // The first value reaches the int maximum by one ordinary step, and the second is already
    // there and must not overflow. The third is 2^32 + 100, which would turn into 100 if cut to 32
    // bits. The second start of each case shows that the stored maximum stays put.
    for (const char* stored : {"2147483646", "2147483647", "4294967396"}) {
        SCOPED_TRACE(stored);
        std::ofstream(dir_ / "prefs.json") << R"({"SystemCounter":)" << stored << "}";
        for (int start = 0; start < 2; ++start) {
            GameStart next;
            EXPECT_EQ(Globals::systemCounter, 2147483647);
            EXPECT_EQ(Prefs::GetInt("SystemCounter"), 2147483647);
        }
    }
}

TEST_F(GlobalsStartUp, TakesTheCanvasOfTheObjectNamedCanvasAndReportsItsAbsence) {
    {
        LogCapture log;
        GameStart start(/*withCanvas=*/true);
        ASSERT_NE(start.canvas, nullptr);
        EXPECT_EQ(Globals::canvas, start.canvas);
        EXPECT_FALSE(log.Contains(LogLevel::Warning, "Canvas"));
    }
    LogCapture log;
    GameStart start(/*withCanvas=*/false);
    EXPECT_EQ(Globals::canvas, nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Canvas\""));
    // The game starts all the same (its second start here).
    EXPECT_EQ(Globals::systemCounter, 2);
    EXPECT_EQ(Settings::clipLength, 60.f);
}

TEST_F(GlobalsStartUp, TearingDownTheSceneResetsGlobalsAndSettings) {
    {
        GameStart start;
        // Start-up leaves this counter at 0, so it is changed here to make its reset visible.
        Globals::roundCounter = 4;
        ASSERT_EQ(Globals::systemCounter, 1);
    }
    EXPECT_EQ(Globals::canvas, nullptr);
    EXPECT_EQ(Globals::samplesWindowSize, 2205);
    EXPECT_EQ(Globals::systemCounter, 0);
    EXPECT_EQ(Globals::uniqueID, "");
    EXPECT_EQ(Globals::roundCounter, 0);
    EXPECT_EQ(Settings::clipLength, 30.f);
    EXPECT_EQ(Settings::thresholdFactor, 1.f);
    EXPECT_TRUE(Settings::normalizeVolume);
    EXPECT_FALSE(Settings::recordClick);
    EXPECT_FALSE(Settings::showTips);

    // The next scene starts over from the store, not from what the last one left.
    GameStart again;
    // The store holds 1 from the first start, which gives 2. Counting on from the reset field,
    // which is 0, would give 1.
    EXPECT_EQ(Globals::systemCounter, 2);
    EXPECT_EQ(Globals::roundCounter, 0);
}

TEST_F(GlobalsStartUp, AnUnwritableStoreStillStartsTheGameWithTheStartUpValues) {
    // An ordinary file stands where a parent directory is needed, so the store's directory cannot
    // be created, whatever rights the user running the test has.
    const std::filesystem::path blocker = dir_ / "blocker";
    std::ofstream(blocker) << "x";
    setenv("TALOMIR_PREFS_DIR", (blocker / "talomir").c_str(), 1);
    LogCapture log;
    GameStart start;
    // Start-up sets several keys, but the failing store may warn only once. The checks that follow
    // show that the values still hold in memory.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_EQ(Globals::systemCounter, 1);
    EXPECT_TRUE(IsLowerHex32(Globals::uniqueID));
    EXPECT_TRUE(Settings::recordClick);
}

TEST_F(GlobalsStartUp, TheSoundsChoiceIsReadSilentlyAndAStoreWithoutItKeepsTheSoundsOn) {
    // A store written before the game had sounds lacks the key: that is no damage to report.
    struct Case {
        const char* sounds;  // the stored value as JSON, or null for no key
        bool on;
    };
    for (const Case c : {Case{nullptr, true}, Case{"1", true}, Case{"0", false}}) {
        SCOPED_TRACE(c.sounds ? c.sounds : "missing");
        std::string json = R"({"SystemCounter":3,"Settings_MicDevice":0,"Settings_SegmentLength":1.5,)"
                           R"("Settings_RecordClick":1,"Settings_NormalizeVolume":0,"Settings_ShowTips":1,)"
                           R"("UniqueID":"0123456789abcdef0123456789abcdef")";
        if (c.sounds) json += std::string(R"(,"Settings_Sounds":)") + c.sounds;
        std::ofstream(dir_ / "prefs.json") << json + "}";
        LogCapture log;
        GameStart start;
        EXPECT_EQ(Settings::sounds, c.on);
        EXPECT_EQ(log.Count(LogLevel::Warning), 0) << "no warning line";
        EXPECT_EQ(Globals::settingsRepaired, 0) << "no repaired-settings notice";
        EXPECT_EQ(Prefs::HasKey("Settings_Sounds"), c.sounds != nullptr) << "nothing written back";
    }
}
