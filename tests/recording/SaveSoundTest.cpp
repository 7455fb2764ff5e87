// Saving the original and the result into the music folder: the saved panel's path text, and a music
// folder that cannot be written (a path under a regular file, which holds as root too): the failure panel
// says why, and nothing of the round changes.
#include "recording/RecorderScene.h"

#include <cstdlib>
#include <fstream>

namespace rectest {
namespace {

class SaveSound : public RecorderScene {
  protected:
    void TearDown() override {
        RecorderScene::TearDown();
        unsetenv("XDG_MUSIC_DIR");
    }
    void BuildWithPanels() {
        SceneOptions options;
        options.extra = [&] {
            auto panel = [&](const std::string& name) {
                GameObject* o = rt.scene().CreateObject(name, canvas->gameObject());
                o->AddComponent<RectTransform>();
                auto* l = o->AddComponent<UI_LabelEasing>();
                l->showDuration = l->hideDuration = 0.1f;
                return l;
            };
            menu->label_Save = panel("Save");
            menu->label_Saved = panel("Saved");
            menu->label_SaveFailed = panel("SaveFailed");
            menu->txt_SavedToPath =
                rt.scene().CreateObject("Path", canvas->gameObject())->AddComponent<Text>();
            menu->txt_SaveFailed = rt.scene().CreateObject("Why", canvas->gameObject())->AddComponent<Text>();
        };
        Build(options);
        RecordOriginalOf(Speech("hello there my good friend"));
        SettleMenu();
        ASSERT_EQ(recorder->round().step, 1);
        menu->label_Save->Show();
        StepSeconds(0.2f);
    }
};

TEST_F(SaveSound, TheSavedPanelShowsWhereTheFileWentWithTheHomeFolderAsATilde) {
    const auto music = testenv::Home() / "Music";
    setenv("XDG_MUSIC_DIR", music.c_str(), 1);
    BuildWithPanels();
    recorder->SaveSound(true);
    StepSeconds(0.8f);
    EXPECT_TRUE(menu->label_Save->isHided);
    EXPECT_FALSE(menu->label_Saved->isHided);
    const std::string text = menu->txt_SavedToPath->text;
    EXPECT_EQ(text.rfind("~/Music/Talomir/\nO_", 0), 0u) << text;
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(music / "Talomir")) {
        ++files;
        EXPECT_EQ(std::filesystem::file_size(e.path()),
                  44u + 2u * uintmax_t(recorder->round().original->samples()));
    }
    EXPECT_EQ(files, 1u);
}

TEST_F(SaveSound, AMusicFolderThatCannotBeWrittenShowsWhyAndKeepsTheRound) {
    const auto blocker = testenv::FreshDir("blocked") / "a-file";
    std::ofstream(blocker) << "not a folder";
    setenv("XDG_MUSIC_DIR", (blocker / "Music").c_str(), 1);
    BuildWithPanels();
    const AudioClipPtr original = recorder->round().original;
    const size_t slices = recorder->round().pieces.size();
    recorder->SaveSound(true);
    StepSeconds(0.8f);
    EXPECT_TRUE(menu->label_Saved->isHided);
    EXPECT_FALSE(menu->label_SaveFailed->isHided);
    const std::string why = menu->txt_SaveFailed->text;
    EXPECT_EQ(why.rfind("Could not save to ", 0), 0u) << why;
    EXPECT_NE(why.find("Nothing was lost."), std::string::npos) << why;
    EXPECT_EQ(recorder->round().original, original);
    EXPECT_EQ(recorder->round().pieces.size(), slices);
    EXPECT_EQ(recorder->round().step, 1);
}

TEST(SavedPathText, BreaksAfterTheLastSlashAndKeepsThePathAsItIsWritten) {
    const std::pair<const char*, const char*> cases[] = {
        {"~/Music/Talomir/S_1.wav", "~/Music/Talomir/\nS_1.wav"},
        {"/srv/a.wav", "/srv/\na.wav"},
        {"plain.wav", "plain.wav"},
    };
    for (auto [path, text] : cases) EXPECT_EQ(Recorder::SavedPathText(path), text) << path;
}

}  // namespace
}  // namespace rectest
