#include <gtest/gtest.h>

#include <cstdlib>

#include "UIFixture.h"
#include "platform/Log.h"
#include "platform/SystemLanguage.h"
#include "platform/ui/Text.h"
#include "scene/SceneKit.h"
#include "ui/Lang.h"
#include "ui/LangError.h"

namespace {

class LangTest : public UIFixture {
  protected:
    void TearDown() override {
        // The override is static, so without this reset the last forced language would carry over
        // into the next test.
        Locale::SetOverride(std::nullopt);
        UIFixture::TearDown();
    }
    // A Lang on a text object (or a bare one), with its two language objects.
    Lang* MakeLang(bool withText) {
        Lang* lang = nullptr;
        // The strings and objects are assigned after AddComponent yet still take effect, so the
        // component reads them later than its creation. Fields set after Build returns come too
        // late, as the second Init call below shows.
        Build([&](Scene& s, GameObject* c) {
            GameObject* o = Box("label", c, {0, 0}, {400, 100}, false);
            if (withText) o->AddComponent<Text>();
            lang = o->AddComponent<Lang>();
            lang->eng = "Start over";
            lang->rus = "Заново";
            lang->goRus = s.CreateObject("ru", o);
            lang->goEng = s.CreateObject("en", o);
        });
        return lang;
    }
};

TEST_F(LangTest, ChoosesRussianForUkrainianAndEnglishForGerman) {
    struct Case {
        SystemLanguage language;
        const char* shown;
        bool russian;
    };
    const Case cases[] = {
        {SystemLanguage::Ukrainian, "Заново", true},    {SystemLanguage::Belarusian, "Заново", true},
        {SystemLanguage::Russian, "Заново", true},      {SystemLanguage::German, "Start over", false},
        {SystemLanguage::Unknown, "Start over", false},
    };
    // A label already initialised would keep its first language, so each case loads its own
    // runtime and label after the override is in place.
    for (const auto& c : cases) {
        Locale::SetOverride(c.language);
        HeadlessRuntime local;
        Lang* lang = nullptr;
        local.Load([&](Scene& s) {
            GameObject* o = s.CreateObject("label");
            o->AddComponent<Text>();
            lang = o->AddComponent<Lang>();
            lang->eng = "Start over";
            lang->rus = "Заново";
            lang->goRus = s.CreateObject("ru", o);
            lang->goEng = s.CreateObject("en", o);
        });
        EXPECT_EQ(lang->GetLocalString(), c.shown);
        EXPECT_EQ(lang->gameObject()->GetComponent<Text>()->text, c.shown);
        EXPECT_EQ(lang->goRus->activeSelf(), c.russian);
        EXPECT_EQ(lang->goEng->activeSelf(), !c.russian);
    }
}

TEST_F(LangTest, BackslashNBecomesALineBreakAndIsStoredBack) {
    Locale::SetOverride(SystemLanguage::English);
    Lang* lang = nullptr;
    Build([&](Scene&, GameObject* c) {
        GameObject* o = Box("label", c, {0, 0}, {400, 100}, false);
        o->AddComponent<Text>();
        lang = o->AddComponent<Lang>();
        // The source string holds a backslash and an n as two characters, 13 in total.
        // Initialisation turns the pair into one line feed, leaving 12, and writes the result back
        // to eng as well as mainString.
        lang->eng = "Piece\\nlength";
    });
    EXPECT_EQ(lang->eng, "Piece\nlength");
    EXPECT_EQ(lang->mainString, "Piece\nlength");
    EXPECT_EQ(lang->gameObject()->GetComponent<Text>()->Lines().size(), 2u);
}

TEST_F(LangTest, WithoutATextBothObjectsStayOffAndInitRunsOnce) {
    Locale::SetOverride(SystemLanguage::Russian);
    Lang* lang = MakeLang(false);
    // Even with Russian forced, a label without a Text takes the English string and switches on
    // neither object.
    EXPECT_EQ(lang->mainString, "Start over");
    EXPECT_FALSE(lang->goRus->activeSelf());
    EXPECT_FALSE(lang->goEng->activeSelf());
    lang->eng = "Changed";
    // A second full pass would copy "Changed" into mainString. The old value staying there shows
    // that Init returns early once it has run.
    lang->Init();
    EXPECT_EQ(lang->mainString, "Start over");
}

TEST_F(LangTest, ATextAddedToARunningSceneShowsItsWordsLikeOneBuiltAtTheStart) {
    struct Case {
        SystemLanguage language;
        const char* shown;
    };
    for (const Case& c : {Case{SystemLanguage::English, "Stop"}, Case{SystemLanguage::Russian, "Стоп"}}) {
        Locale::SetOverride(c.language);
        Text* early = nullptr;
        Build([&](Scene& s, GameObject* canvas) {
            early = scenekit::AddText(s, canvas, "early", {0, 0}, {400, 100}, 40.f, "Stop", "Стоп");
        });
        rt.Step();
        Text* late =
            scenekit::AddText(rt.scene(), canvasObject, "late", {0, 200}, {400, 100}, 40.f, "Stop", "Стоп");
        EXPECT_EQ(early->text, c.shown);
        EXPECT_EQ(late->text, c.shown);
        rt.scene().Teardown();
    }
}

TEST_F(LangTest, ErrorLinesShowByIndexInTheCurrentLanguage) {
    Locale::SetOverride(SystemLanguage::Russian);
    LangError* err = nullptr;
    Build([&](Scene&, GameObject* c) {
        GameObject* o = Box("error", c, {0, 0}, {400, 100}, false);
        o->AddComponent<Text>();
        err = o->AddComponent<LangError>();
    });
    err->ShowLine(1);
    EXPECT_EQ(err->lastErrorID, 0) << "an empty list does nothing";
    err->lines = {{"Too short", "Слишком коротко"}, {"Silent", "Беззвучно"}};
    err->ShowLine(1);
    EXPECT_EQ(err->lastErrorID, 1);
    EXPECT_EQ(err->gameObject()->GetComponent<Text>()->text, "Беззвучно");
    // The same component now answers in English, so ShowLine reads the language at the time of the
    // call, not once at creation.
    Locale::SetOverride(SystemLanguage::English);
    err->ShowLine(0);
    EXPECT_EQ(err->mainString, "Too short");
    LogCapture log;
    err->ShowLine(5);
    // Two lines give the ids 0 and 1. The 0 here is left from the previous valid call, and id 5
    // just logs an error.
    EXPECT_EQ(err->lastErrorID, 0) << "an id past the list changes nothing";
    EXPECT_TRUE(log.Contains(LogLevel::Error, "LangError"));
}

TEST(Locale, MapsLanguageTagsToTheGamesCodes) {
    struct Case {
        const char* tag;
        SystemLanguage language;
    };
    // Both separators are accepted and an encoding suffix is ignored. For Chinese the region or
    // script part decides between the two codes.
    const Case cases[] = {
        {"ru_RU.UTF-8", SystemLanguage::Russian},
        {"uk", SystemLanguage::Ukrainian},
        {"be_BY", SystemLanguage::Belarusian},
        {"de-DE", SystemLanguage::German},
        {"en_US.UTF-8", SystemLanguage::English},
        {"C.UTF-8", SystemLanguage::English},
        {"POSIX", SystemLanguage::English},
        {"zh_TW", SystemLanguage::ChineseTraditional},
        {"zh-Hans", SystemLanguage::ChineseSimplified},
        {"nb_NO", SystemLanguage::Norwegian},
        {"xx", SystemLanguage::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(Locale::FromTag(c.tag), c.language) << c.tag;
    // The numeric values matter because the environment variable also accepts a bare number, as
    // "38" does in the next test.
    EXPECT_EQ(int(SystemLanguage::Russian), 30);
    EXPECT_EQ(int(SystemLanguage::Ukrainian), 38);
    EXPECT_EQ(int(SystemLanguage::Unknown), 42);
}

TEST(Locale, EnvironmentVariableOverridesTheSystemAndAcceptsCodesOrTags) {
    Locale::SetSource([] { return std::vector<std::string>{"de_DE"}; });
    EXPECT_EQ(Locale::Current(), SystemLanguage::German);
    setenv("TALOMIR_LANGUAGE", "ru", 1);
    EXPECT_EQ(Locale::Current(), SystemLanguage::Russian);
    setenv("TALOMIR_LANGUAGE", "38", 1);
    EXPECT_EQ(Locale::Current(), SystemLanguage::Ukrainian);
    // The variable wins over the source, so it must be gone before the empty list can have an
    // effect.
    unsetenv("TALOMIR_LANGUAGE");
    Locale::SetSource([] { return std::vector<std::string>{}; });
    EXPECT_EQ(Locale::Current(), SystemLanguage::English) << "no locale at all reads as English";
    Locale::SetSource(nullptr);
}

}  // namespace
