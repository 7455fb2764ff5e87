#include "platform/MediaSaver.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/UserDirs.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// A file that is missing or cannot be opened reads as an empty string, so a comparison with
// non-empty text also proves that the file exists.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// The error code keeps a missing folder from throwing: it lists as empty, just like a folder
// without files. Names are sorted because directory order is unspecified.
std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Only a view: the string must outlive the span. A temporary passed inside a SaveAudio call lives
// until that call has returned.
std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Sets environment variables for one test and puts the old values back after it.
class ScopedEnv {
  public:
    // Only the first Set of a name records the old value, so a loop that sets it repeatedly still
    // restores what was there before the test. A null value unsets the variable.
    void Set(const char* name, const char* value) {
        if (!saved_.count(name)) {
            const char* old = getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
    }

  private:
    // An empty optional means the variable was unset, which differs from being set to an empty
    // string.
    std::map<std::string, std::optional<std::string>> saved_;
};

// Every test saves into a music folder of its own.
class MediaSaverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        music_ = testenv::FreshDir("music");
        env_.Set("XDG_MUSIC_DIR", music_.c_str());
        MediaSaver::SetPlacement(MediaSaver::Placement::Auto);
    }
    // The placement is static and would otherwise carry over into the next test. TearDown also
    // runs after a failed ASSERT.
    void TearDown() override { MediaSaver::SetPlacement(MediaSaver::Placement::Auto); }

    fs::path music_;
    // Destroyed with the fixture, after TearDown, which is when XDG_MUSIC_DIR gets its old value
    // back.
    ScopedEnv env_;
};

}  // namespace

TEST_F(MediaSaverTest, StoresTheBytesInTheAlbumFolderMadeOnTheFirstSave) {
    // Asking for the album folder only works out the path; the next check shows that nothing is
    // created by it.
    EXPECT_EQ(MediaSaver::AlbumFolder("Talomir"), music_ / "Talomir");
    EXPECT_FALSE(fs::exists(music_ / "Talomir"));
    // The explicit length 12 keeps the four zero bytes; without it the string would end after
    // RIFF. The saver has to store such bytes unchanged.
    const std::string image = std::string("RIFF\0\0\0\0WAVE", 12) + std::string(1000, '\x7f');

    const MediaSaveResult result = MediaSaver::SaveAudio(Bytes(image), "Talomir", "S_20240315-020509.wav");
    ASSERT_TRUE(result.saved) << result.FailureMessage();
    EXPECT_EQ(result.path, music_ / "Talomir" / "S_20240315-020509.wav");
    EXPECT_EQ(result.folder, music_ / "Talomir");
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(result.Reason(), "");
    EXPECT_EQ(MediaSaver::LastSavedPath(), result.path);
    EXPECT_EQ(ReadText(result.path), image);
    EXPECT_EQ(FilesIn(music_ / "Talomir"),
              std::vector<std::string>{"S_20240315-020509.wav"});  // no temporary
    EXPECT_EQ(fs::status(result.path).permissions() & fs::perms::others_read, fs::perms::others_read);
}

// The time stamp of the file names is on the 12-hour clock: 02:05:09 and 14:05:09 give one name. Neither
// save may take the other's file, nor a file the user put there.
TEST_F(MediaSaverTest, ATakenNameGetsANumberAndNoFileIsEverReplaced) {
    fs::create_directories(music_ / "Talomir");
    WriteText(music_ / "Talomir" / "O_20240315-020509 (2).wav", "the user's own");
    const std::string names[] = {"O_20240315-020509.wav", "O_20240315-020509.wav", "O_20240315-020509.wav"};
    std::vector<fs::path> paths;
    // Take 0 gets the plain name. Take 1 finds that and (2) occupied and moves on to (3); take 2
    // then gets (4).
    for (size_t i = 0; i < std::size(names); ++i) {
        const auto result = MediaSaver::SaveAudio(Bytes("take " + std::to_string(i)), "Talomir", names[i]);
        ASSERT_TRUE(result.saved) << result.FailureMessage();
        paths.push_back(result.path);
        EXPECT_EQ(MediaSaver::LastSavedPath(), result.path);
    }
    EXPECT_EQ(paths[0].filename(), "O_20240315-020509.wav");
    EXPECT_EQ(paths[1].filename(), "O_20240315-020509 (3).wav");
    EXPECT_EQ(paths[2].filename(), "O_20240315-020509 (4).wav");
    for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(ReadText(paths[i]), "take " + std::to_string(i));
    EXPECT_EQ(ReadText(music_ / "Talomir" / "O_20240315-020509 (2).wav"), "the user's own");
    EXPECT_EQ(FilesIn(music_ / "Talomir").size(), 4u);
}

// Saves racing for one name (threads here; processes behave alike) each keep a whole file of their own,
// with every way of moving the temporary file into place.
TEST_F(MediaSaverTest, SavesRacingForOneNameEachKeepTheirOwnFile) {
    const struct {
        MediaSaver::Placement placement;
        const char* name;
    } cases[] = {
        {MediaSaver::Placement::Auto, "rename without replacing"},
        {MediaSaver::Placement::Link, "hard link"},
        {MediaSaver::Placement::Placeholder, "exclusive placeholder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An album for each mode, so that every round counts its files from an empty folder.
        const std::string album = std::string("Race ") + std::to_string(int(c.placement));
        MediaSaver::SetPlacement(c.placement);
        constexpr int kThreads = 6, kSaves = 8;
        // Sized before the threads start. Each thread appends only to its own element, so no lock
        // is needed; the main thread reads the results after the joins.
        std::vector<std::vector<MediaSaveResult>> results(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < kSaves; ++i) {
                    // The text names its thread and save, and the length grows from 4000 to 4679
                    // fillers, so a file that is cut short or mixed from two saves does not
                    // compare equal.
                    const std::string body = "thread " + std::to_string(t) + " save " + std::to_string(i) +
                                             std::string(size_t(4000 + 97 * i), 'x');
                    results[size_t(t)].push_back(MediaSaver::SaveAudio(Bytes(body), album, "S_1.wav"));
                }
            });
        for (auto& th : threads) th.join();

        std::set<fs::path> paths;
        for (int t = 0; t < kThreads; ++t)
            for (int i = 0; i < kSaves; ++i) {
                const auto& r = results[size_t(t)][size_t(i)];
                ASSERT_TRUE(r.saved) << r.FailureMessage();
                paths.insert(r.path);
                EXPECT_EQ(ReadText(r.path), "thread " + std::to_string(t) + " save " + std::to_string(i) +
                                                std::string(size_t(4000 + 97 * i), 'x'));
            }
        // The set merges equal paths, so two saves that reported the same file would bring it
        // below 48.
        EXPECT_EQ(paths.size(), size_t(kThreads * kSaves));
        EXPECT_EQ(FilesIn(music_ / album).size(), size_t(kThreads * kSaves)) << "no temporary file is left";
    }
}

// A folder under a regular file can never be made, not even by root.
TEST_F(MediaSaverTest, AFolderThatCannotBeMadeFailsWithTheReasonAndLeavesTheLastPath) {
    // A successful save first, so that there is a last path which the failures below could
    // disturb.
    ASSERT_TRUE(MediaSaver::SaveAudio(Bytes("first"), "Talomir", "a.wav").saved);
    const fs::path before = MediaSaver::LastSavedPath();
    WriteText(music_ / "blocker", "x");
    WriteText(music_ / "Talomir" / "Album", "x");
    // The first case has a plain file further up the path, the second has one exactly where the
    // album should be.
    const struct {
        const char* what;
        fs::path music;
        const char* album;
    } cases[] = {
        {"the music folder is under a file", music_ / "blocker" / "Music", "Talomir"},
        {"the album is a file", music_ / "Talomir", "Album"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        env_.Set("XDG_MUSIC_DIR", c.music.c_str());
        LogCapture log;
        const auto result = MediaSaver::SaveAudio(Bytes("data"), c.album, "S_20240315-020509.wav");
        EXPECT_FALSE(result.saved);
        EXPECT_TRUE(result.path.empty());
        // The path stays empty since no file was made, but the folder is still filled in because
        // the failure message names it.
        EXPECT_EQ(result.folder, c.music / c.album);
        // Plain mkdir over an existing file gives EEXIST, yet the second case must report ENOTDIR
        // like the first.
        EXPECT_EQ(result.error, ENOTDIR);
        EXPECT_EQ(result.Reason(), "a part of the path is a file, not a folder");
        EXPECT_EQ(result.FailureMessage(),
                  "Could not save to " + UserDirs::WithTilde(c.music / c.album) +
                      ": a part of the path is a file, not a folder. Nothing was lost.");
        EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot make the folder"));
        EXPECT_EQ(MediaSaver::LastSavedPath(), before);
    }
    EXPECT_EQ(FilesIn(music_ / "Talomir"), (std::vector<std::string>{"Album", "a.wav"}));
}

// A write that fails half-way (here: the file-size limit, which holds for root too) leaves no file behind,
// neither the temporary nor a short file under the name. Run in a child process, which takes the limit.
TEST_F(MediaSaverTest, AWriteThatFailsHalfWayLeavesNoFileBehind) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // The hard limit cannot be raised again without privilege, so it is set in a child and the
    // test process keeps its own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        // The signal's default action would kill the child; ignored, it lets the write fail with
        // EFBIG instead.
        signal(SIGXFSZ, SIG_IGN);
        // The 20000 bytes exceed the 4096 allowed, so the failure comes after part of the data
        // could be written.
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const auto result = MediaSaver::SaveAudio(Bytes(std::string(20000, 'w')), "Talomir", "S_1.wav");
        // Failed expectations in the child would not reach the parent's test result, so the
        // outcome travels as text through the pipe, to which the file-size limit does not apply.
        const std::string report = std::to_string(result.saved) + "|" + std::to_string(result.error) + "|" +
                                   result.Reason() + "|" + result.Reason(true);
        (void)!write(pipeFds[1], report.data(), report.size());
        // Leaves without running exit handlers or flushing stdio buffers copied from the parent,
        // and without going on to the parent's checks.
        _exit(0);
    }
    // While the parent holds a write end open, the read loop below would never see the end of the
    // data.
    close(pipeFds[1]);
    std::string report;
    char buffer[512];
    // One read may return only part of the report, so pieces are joined until read gives 0 at the
    // end or a negative error.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, size_t(n));
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(report, "0|" + std::to_string(EFBIG) +
                          "|the file is too large for that place|файл слишком велик для этого места");
    EXPECT_EQ(FilesIn(music_ / "Talomir"), std::vector<std::string>{});
}

// A run killed while it saved leaves its hidden temporary file behind. The first save of a later run into
// the folder (or the game's start-up) removes those of ended processes, and only those: a temporary of a
// process that still runs may be a save in progress.
TEST_F(MediaSaverTest, TemporariesOfEndedRunsAreRemovedAndThoseOfRunningOnesStay) {
    const pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) _exit(0);
    // Until it is waited for, an ended child is a zombie whose process id still exists. Reaping it
    // here makes the id that of a process that is gone.
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    const std::string gone = std::to_string(ended), alive = std::to_string(getppid()),
                      self = std::to_string(getpid());
    const fs::path album = music_ / "Talomir";
    fs::create_directories(album);
    // The second name has no process id, only the six-character ending, and is removed as well.
    const std::vector<std::string> stale = {".S_1.wav.tmp-" + gone + "-a1B2c3", ".O_2.wav.tmp-x9Y8z7"};
    // Each name misses one condition: the process still runs (the parent or this one), the leading
    // dot is absent, the ending has seven characters instead of six, or it is no temporary at all.
    const std::vector<std::string> kept = {".S_3.wav.tmp-" + alive + "-a1B2c3",
                                           ".S_4.wav.tmp-" + self + "-a1B2c3",
                                           "S_5.wav.tmp-" + gone + "-a1B2c3",
                                           ".S_6.wav.tmp-" + gone + "-toolong",
                                           ".hidden",
                                           "S_7.wav"};
    for (const auto& name : stale) WriteText(album / name, "half a file");
    for (const auto& name : kept) WriteText(album / name, "kept");

    // The return value is the number of files removed, here both stale ones.
    EXPECT_EQ(MediaSaver::RemoveStaleTemporaries("Talomir"), 2);
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(album), expected);

    // A save sweeps a folder it has not seen in this run before it writes.
    const fs::path other = music_ / "Other";
    fs::create_directories(other);
    // Nothing has been saved into this folder before, so SaveAudio itself has to clear the
    // leftover.
    WriteText(other / stale[0], "half a file");
    ASSERT_TRUE(MediaSaver::SaveAudio(Bytes("whole"), "Other", "S_8.wav").saved);
    EXPECT_EQ(FilesIn(other), std::vector<std::string>{"S_8.wav"});
}

TEST_F(MediaSaverTest, RefusesNamesThatAreNotPlainFileNames) {
    // Refused are an empty name, any name with a slash, the parent folder, and a leading dot,
    // which is also how the temporaries begin.
    for (const char* name : {"", "../S_1.wav", "sub/S_1.wav", "..", ".S_1.wav"}) {
        const auto result = MediaSaver::SaveAudio(Bytes("x"), "Talomir", name);
        EXPECT_FALSE(result.saved) << name;
        EXPECT_EQ(result.error, EINVAL) << name;
        EXPECT_EQ(result.Reason(), "the file name is not valid") << name;
    }
    for (const char* album : {"", "..", "a/b"})
        EXPECT_FALSE(MediaSaver::SaveAudio(Bytes("x"), album, "S.wav").saved);
    // The names are checked before any folder is made, so a refused save leaves the music folder
    // empty.
    EXPECT_FALSE(fs::exists(music_ / "Talomir"));
    EXPECT_EQ(FilesIn(music_), std::vector<std::string>{});
}

TEST_F(MediaSaverTest, FailureMessagesReadAsSentencesInBothLanguages) {
    env_.Set("HOME", "/home/ann");
    MediaSaveResult result;
    result.folder = "/home/ann/Music/Talomir";
    // ENXIO shows a code without wording of its own: the system's text is used with a small first
    // letter, and the Russian message puts a note before the untranslated text.
    const struct {
        int error;
        const char* en;
        const char* ru;
    } cases[] = {
        {ENOSPC, "Could not save to ~/Music/Talomir: the disk is full. Nothing was lost.",
         "Не удалось сохранить в ~/Music/Talomir: диск заполнен. Ничего не потеряно."},
        {EACCES,
         "Could not save to ~/Music/Talomir: there is no permission to write there. Nothing was lost.",
         "Не удалось сохранить в ~/Music/Talomir: нет прав на запись туда. Ничего не потеряно."},
        {EROFS, "Could not save to ~/Music/Talomir: the disk is read-only. Nothing was lost.",
         "Не удалось сохранить в ~/Music/Talomir: диск доступен только для чтения. Ничего не потеряно."},
        {ENXIO, "Could not save to ~/Music/Talomir: no such device or address. Nothing was lost.",
         "Не удалось сохранить в ~/Music/Talomir: системная ошибка: no such device or address. Ничего не "
         "потеряно."},
    };
    for (const auto& c : cases) {
        result.error = c.error;
        EXPECT_EQ(result.FailureMessage(), c.en);
        EXPECT_EQ(result.FailureMessage(true), c.ru);
    }
    // The error field still holds ENXIO from the last round; a result marked as saved gives no
    // message regardless.
    result.saved = true;
    EXPECT_EQ(result.FailureMessage(), "");
}

TEST(UserDirs, DisplayPathsWriteTheHomeFolderAsTilde) {
    ScopedEnv env;
    // HOME must match whole path components: /home/anna is not inside /home/ann. A trailing slash
    // on HOME makes no difference, and a HOME of / is not shortened, since every absolute path
    // would then begin with a tilde.
    const struct {
        const char* home;
        const char* path;
        const char* shown;
    } cases[] = {
        {"/home/ann", "/home/ann/Music/Talomir/S_1.wav", "~/Music/Talomir/S_1.wav"},
        {"/home/ann/", "/home/ann/Music/S_1.wav", "~/Music/S_1.wav"},
        {"/home/ann", "/home/ann", "~"},
        {"/home/ann", "/home/anna/Music/S_1.wav", "/home/anna/Music/S_1.wav"},
        {"/home/ann", "/mnt/music/Talomir/S_1.wav", "/mnt/music/Talomir/S_1.wav"},
        {"/", "/Music/S_1.wav", "/Music/S_1.wav"},
    };
    for (const auto& c : cases) {
        env.Set("HOME", c.home);
        EXPECT_EQ(MediaSaver::DisplayPath(c.path), c.shown) << c.home << " " << c.path;
    }
}

// The music folder: the environment's absolute path, else the user-dirs file, else ~/Music.
TEST(UserDirs, MusicFolderComesFromTheEnvironmentThenTheUserDirsFileThenHome) {
    ScopedEnv env;
    const fs::path home = testenv::FreshDir("home");
    env.Set("HOME", home.c_str());
    // Unset so that the lookup falls back to .config under the test's home and does not read the
    // configuration of whoever runs the tests.
    env.Set("XDG_CONFIG_HOME", nullptr);
    fs::create_directories(home / ".config");
    // A value that cannot be used falls through to the next source. A relative variable gives way
    // to the file, and a file whose lines are unquoted, relative or start with $HOMEX gives way to
    // Music under home. In the escapes case the file holds backslashes before the quotes and
    // before $1, which are dropped, so $1 stays literal.
    const struct {
        const char* what;
        const char* variable;
        const char* file;  // null: no file
        fs::path folder;
    } cases[] = {
        {"nothing set", nullptr, nullptr, home / "Music"},
        {"the environment", "/srv/music", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n", "/srv/music"},
        {"a relative variable is ignored", "rel/music", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n", home / "Musik"},
        {"the file under home", nullptr, "# a comment\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n", home / "Musik"},
        {"an absolute path in the file", nullptr, "XDG_MUSIC_DIR=\"/data/Музыка\"\n", "/data/Музыка"},
        {"escapes", nullptr, "XDG_MUSIC_DIR=\"$HOME/My \\\"Songs\\\" \\$1\"\n", home / "My \"Songs\" $1"},
        {"the last line wins", nullptr, "XDG_MUSIC_DIR=\"$HOME/A\"\nXDG_MUSIC_DIR=\"$HOME/B\"\n", home / "B"},
        {"other keys and bad lines", nullptr,
         "XDG_PICTURES_DIR=\"$HOME/P\"\nXDG_MUSIC_DIR=$HOME/unquoted\nXDG_MUSIC_DIR=\"relative\"\n"
         "XDG_MUSIC_DIR=\"$HOMEX\"\n",
         home / "Music"},
    };
    for (const auto& c : cases) {
        env.Set("XDG_MUSIC_DIR", c.variable);
        // Removes the file of the previous case, so that a case with a null file really runs
        // without one; removing a missing file is no error.
        fs::remove(home / ".config" / "user-dirs.dirs");
        if (c.file) WriteText(home / ".config" / "user-dirs.dirs", c.file);
        EXPECT_EQ(UserDirs::Folder("MUSIC", "Music"), c.folder) << c.what;
        EXPECT_EQ(MediaSaver::AlbumFolder("Talomir"), c.folder / "Talomir") << c.what;
    }
    // An absolute XDG_CONFIG_HOME moves the file.
    env.Set("XDG_MUSIC_DIR", nullptr);
    fs::create_directories(home / "cfg");
    // The last case's file still lies in .config but holds no usable music line, so FromCfg can
    // only come from this one.
    WriteText(home / "cfg" / "user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/FromCfg\"\n");
    env.Set("XDG_CONFIG_HOME", (home / "cfg").c_str());
    EXPECT_EQ(UserDirs::Folder("MUSIC", "Music"), home / "FromCfg");
}

// The base folders of the preferences (config) and of the data files (data): one rule for both, which the
// preferences store follows too.
TEST(UserDirs, BaseFoldersComeFromAnAbsoluteVariableElseFromHome) {
    ScopedEnv env;
    env.Set("HOME", "/home/ann");
    env.Set("TALOMIR_PREFS_DIR", nullptr);
    const struct {
        const char* variable;
        const char* value;  // null: unset
        fs::path folder;
    } cases[] = {
        {"XDG_CONFIG_HOME", nullptr, "/home/ann/.config"},       {"XDG_CONFIG_HOME", "/etc/ann", "/etc/ann"},
        {"XDG_CONFIG_HOME", "rel/cfg", "/home/ann/.config"},     {"XDG_CONFIG_HOME", "", "/home/ann/.config"},
        {"XDG_DATA_HOME", nullptr, "/home/ann/.local/share"},    {"XDG_DATA_HOME", "/srv/data", "/srv/data"},
        {"XDG_DATA_HOME", "rel/data", "/home/ann/.local/share"},
    };
    for (const auto& c : cases) {
        env.Set("XDG_CONFIG_HOME", nullptr);
        env.Set("XDG_DATA_HOME", nullptr);
        env.Set(c.variable, c.value);
        const bool config = std::string_view(c.variable) == "XDG_CONFIG_HOME";
        const std::string shown = std::string(c.variable) + "=" + (c.value ? c.value : "(unset)");
        EXPECT_EQ(config ? UserDirs::ConfigHome() : UserDirs::DataHome(), c.folder) << shown;
        if (config) {
            EXPECT_EQ(Prefs::FilePath().parent_path(), c.folder / "talomir") << shown;
        }
    }
}
