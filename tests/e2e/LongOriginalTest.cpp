// A file taken as the original (--original, or dropped on the window) is read on a worker thread, and only
// its first minute: the game goes on drawing meanwhile, ends without waiting for the rest of a long read,
// and says on screen, in the player's language, why a file it cannot take was not taken.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "e2e/GameFixture.h"
#include "platform/SystemLanguage.h"
#include "platform/ui/Text.h"
#include "ui/ToastMessage.h"

namespace {

using namespace e2etest;

class OriginalFromFile : public GameFixture {
  protected:
    // The phrase over and over at 48 kHz, 90 s in all (the round takes 60): its conversion to the game's
    // rate takes many frames' time.
    fs::path LongPhrase() {
        const fs::path file = testenv::FreshDir("long") / "lecture.wav";
        EXPECT_EQ(testenv::Shell("sox '" + phrase_.string() + "' -r 48000 '" + file.string() +
                                 "' repeat 60 trim 0 90"),
                  0);
        return file;
    }
    bool Toasted(const std::string& text) {
        for (const auto& root : scene_.roots())
            for (ToastMessage* toast : root->GetComponentsInChildren<ToastMessage>(false))
                if (toast->txt_Message && toast->txt_Message->text == text) return true;
        return false;
    }
};

using LongOriginal = OriginalFromFile;

TEST_F(LongOriginal, ALongFileIsReadWhileTheGameDrawsAndOnlyItsFirstMinuteIsTheOriginal) {
    Recorder* rec = game_.recorder;
    ASSERT_TRUE(Until([&] { return rec->isMicrophoneInitialized && Settled(); }, 5.f));
    const fs::path file = LongPhrase();
    game_.controller->originalFile = file.string();
    // Frames go on while the file is read: a read on the main thread would hold one frame until the end.
    int framesWhileReading = 0;
    ASSERT_TRUE(Until(
        [&] {
            if (game_.controller->loadingOriginal()) ++framesWhileReading;
            return framesWhileReading > 0 && !game_.controller->loadingOriginal();
        },
        120.f));
    EXPECT_GE(framesWhileReading, 2);
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "its first 60 s are the original")) << LogText();
    EXPECT_TRUE(Toasted("Only the first 60 s of lecture.wav are played with."));
    Shot("cut");
    EXPECT_TRUE(log_.Contains(LogLevel::Info, "an original of 60.000000 s from a file")) << LogText();
    ASSERT_TRUE(Until([&] { return SettledAt(1); }, 60.f)) << LogText();
    EXPECT_GE(rec->round().pieces.size(), 2u);
}

TEST_F(LongOriginal, TheGameEndsWithoutWaitingForTheRestOfARead) {
    ASSERT_TRUE(Until([&] { return game_.recorder->isMicrophoneInitialized && Settled(); }, 5.f));
    const fs::path file = LongPhrase();
    ASSERT_TRUE(game_.controller->StartRoundFromFile(file.string()));
    Frames(1);
    ASSERT_TRUE(game_.controller->loadingOriginal());
    // The scene's end (the game's quit) stops the reader between two blocks and joins it.
    scene_.Teardown();
    EXPECT_TRUE(log_.Contains(LogLevel::Info, "The reading of " + file.string() + " was stopped"))
        << LogText();
}

class FileRefusals : public OriginalFromFile, public ::testing::WithParamInterface<SystemLanguage> {
  protected:
    void SetUp() override {
        Locale::SetOverride(GetParam());
        OriginalFromFile::SetUp();
    }
    void TearDown() override {
        OriginalFromFile::TearDown();
        Locale::SetOverride(std::nullopt);
    }
};

TEST_P(FileRefusals, AFileThatCannotBeTakenSaysWhyOnScreen) {
    const bool ru = GetParam() == SystemLanguage::Russian;
    ASSERT_TRUE(Until([&] { return game_.recorder->isMicrophoneInitialized && Settled(); }, 5.f));
    const fs::path dir = testenv::FreshDir("refused");
    std::ofstream(dir / "notes.txt") << "not audio";
    std::ofstream(dir / "empty.wav");
    fs::create_directory(dir / "folder.wav");
    ASSERT_EQ(mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
    // A WAV cut short: its header claims a second, the file holds a tenth of it.
    ASSERT_EQ(testenv::Shell("sox -n -r 22050 -c 1 -b 16 '" + (dir / "whole.wav").string() +
                             "' synth 1 sine 300 && head -c 4444 '" + (dir / "whole.wav").string() + "' > '" +
                             (dir / "cut.wav").string() + "'"),
              0);
    struct Case {
        const char* name;
        const char* en;
        const char* ru;
    };
    const Case cases[] = {
        {"notes.txt", "Could not read notes.txt: it is not an audio file.",
         "Не удалось прочитать notes.txt: это не звуковой файл."},
        {"empty.wav", "Could not read empty.wav: there is no sound in it.",
         "Не удалось прочитать empty.wav: в нём нет звука."},
        {"folder.wav", "Could not read folder.wav: it is a folder, not a file.",
         "Не удалось прочитать folder.wav: это папка, а не файл."},
        {"pipe.wav", "Could not read pipe.wav: it is not a regular file (a pipe or a device).",
         "Не удалось прочитать pipe.wav: это не обычный файл (канал или устройство)."},
        {"cut.wav", "Could not read cut.wav: it is damaged or cut short.",
         "Не удалось прочитать cut.wav: он повреждён или обрезан."},
        {"missing.wav", "Could not read missing.wav: there is no such file.",
         "Не удалось прочитать missing.wav: такого файла нет."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drop(dir / c.name);
        ASSERT_TRUE(Until([&] { return Settled(); }));
        EXPECT_TRUE(Toasted(ru ? c.ru : c.en)) << LogText();
        EXPECT_TRUE(log_.Contains(LogLevel::Error, "Cannot read " + (dir / c.name).string()));
        Shot(std::string(c.name) + (ru ? "-ru" : "-en"));
        EXPECT_EQ(game_.recorder->round().step, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, FileRefusals,
                         ::testing::Values(SystemLanguage::English, SystemLanguage::Russian),
                         [](const auto& info) {
                             return info.param == SystemLanguage::Russian ? "Russian" : "English";
                         });

}  // namespace
