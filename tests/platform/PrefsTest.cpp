#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "platform/Log.h"
#include "platform/Prefs.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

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

std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets its own empty preferences folder.
class PrefsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = testenv::FreshDir("prefs");
        setenv("TALOMIR_PREFS_DIR", dir_.c_str(), 1);
        Prefs::Reset();
    }
    void TearDown() override {
        unsetenv("TALOMIR_PREFS_DIR");
        Prefs::Reset();
    }
    fs::path File() const { return dir_ / "prefs.json"; }

    fs::path dir_;
};

// Sets the immutable attribute of a folder while it lives: then not even root can create, rename or remove
// files in it. Not every file system has the attribute; Ok() says whether it took.
class ImmutableFolder {
  public:
    explicit ImmutableFolder(const fs::path& dir) : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY)) {
        int flags = 0;
        if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            ok_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    ~ImmutableFolder() {
        int flags = 0;
        if (ok_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    bool Ok() const { return ok_; }

  private:
    int fd_;
    bool ok_ = false;
};

}  // namespace

TEST_F(PrefsTest, MissingKeysReadAsZeroEmptyOrTheGivenDefault) {
    LogCapture log;
    EXPECT_FALSE(Prefs::HasKey("SystemCounter"));
    EXPECT_EQ(Prefs::GetInt("SystemCounter"), 0);
    EXPECT_EQ(Prefs::GetFloat("Settings_SegmentLength"), 0.f);
    EXPECT_EQ(Prefs::GetString("UniqueID"), "");
    EXPECT_EQ(Prefs::GetInt("NextRateShow", -1), -1);
    EXPECT_EQ(Prefs::GetFloat("x", 2.5f), 2.5f);
    EXPECT_EQ(Prefs::GetString("x", "none"), "none");
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    EXPECT_FALSE(fs::exists(File())) << "reading must not create the file";
}

TEST_F(PrefsTest, ValuesOfEachTypeSurviveAReload) {
    Prefs::SetInt("SystemCounter", 3);
    Prefs::SetInt("NextRateShow", -1);
    Prefs::SetFloat("Settings_SegmentLength", 2.25f);
    Prefs::SetFloat("tenth", 0.1f);
    Prefs::SetString("UniqueID", "0123456789abcdef0123456789abcdef");
    Prefs::SetString("name", "Привет, мир");
    Prefs::Reset();

    EXPECT_EQ(Prefs::GetInt("SystemCounter"), 3);
    EXPECT_EQ(Prefs::GetInt("NextRateShow"), -1);
    EXPECT_EQ(Prefs::GetFloat("Settings_SegmentLength"), 2.25f);
    EXPECT_EQ(Prefs::GetFloat("tenth"), 0.1f);
    EXPECT_EQ(Prefs::GetString("UniqueID"), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(Prefs::GetString("name"), "Привет, мир");

    // The file is plain JSON a person can read: a float is its shortest decimal.
    std::string text = ReadText(File());
    EXPECT_NE(text.find("0.1"), std::string::npos) << text;
    EXPECT_EQ(text.find("0.100000"), std::string::npos) << text;
    EXPECT_TRUE(json::parse(text).is_object());
}

TEST_F(PrefsTest, KeepsIntsAndFloatsApartAndReadsAcrossTypesBySafeRules) {
    Prefs::SetInt("int", 3);
    Prefs::SetFloat("wholeFloat", 2.f);
    Prefs::SetFloat("float", 2.75f);
    Prefs::SetString("text", "7");
    Prefs::Reset();

    json doc = json::parse(ReadText(File()));
    EXPECT_TRUE(doc["int"].is_number_integer());
    EXPECT_TRUE(doc["wholeFloat"].is_number_float()) << "2.0 must not turn into the int 2";
    EXPECT_TRUE(doc["float"].is_number_float());

    struct Case {
        const char* key;
        int asInt;           // GetInt(key, -9)
        float asFloat;       // GetFloat(key, -9)
        const char* asText;  // GetString(key, "-")
    };
    const Case cases[] = {
        {"int", 3, 3.f, "-"},          // an int reads as the same number as a float
        {"wholeFloat", -9, 2.f, "-"},  // a float never reads as an int, even a whole one
        {"float", -9, 2.75f, "-"},
        {"text", -9, -9.f, "7"},  // a text is not parsed into a number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(Prefs::HasKey(c.key));
        EXPECT_EQ(Prefs::GetInt(c.key, -9), c.asInt);
        EXPECT_EQ(Prefs::GetFloat(c.key, -9.f), c.asFloat);
        EXPECT_EQ(Prefs::GetString(c.key, "-"), c.asText);
    }

    // Writing another type under a key replaces the value and its type.
    Prefs::SetFloat("int", 0.5f);
    EXPECT_EQ(Prefs::GetInt("int", -9), -9);
    EXPECT_EQ(Prefs::GetFloat("int"), 0.5f);
}

TEST_F(PrefsTest, ReadsAHandEditedFileByTheFormOfItsNumbers) {
    WriteText(File(), R"({"whole": 2, "fraction": 2.5, "huge": 3000000000, "negative": -4,
                         "flag": true, "nothing": null, "list": [1]})");
    LogCapture log;
    EXPECT_EQ(Prefs::GetInt("whole"), 2);
    EXPECT_EQ(Prefs::GetFloat("whole"), 2.f);
    EXPECT_EQ(Prefs::GetFloat("fraction"), 2.5f);
    EXPECT_EQ(Prefs::GetInt("huge", -1), -1) << "a number past the int range is no int";
    EXPECT_EQ(Prefs::GetFloat("huge"), 3e9f);
    EXPECT_EQ(Prefs::GetInt("negative"), -4);
    EXPECT_FALSE(Prefs::HasKey("flag"));
    EXPECT_FALSE(Prefs::HasKey("nothing"));
    EXPECT_FALSE(Prefs::HasKey("list"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1) << "one line for the skipped values";
    EXPECT_TRUE(fs::exists(File())) << "a readable file stays in place";
}

TEST_F(PrefsTest, DeletingAKeyOrEverythingIsStored) {
    Prefs::SetInt("a", 1);
    Prefs::SetInt("b", 2);
    Prefs::DeleteKey("a");
    Prefs::DeleteKey("never-there");
    Prefs::Reset();
    EXPECT_FALSE(Prefs::HasKey("a"));
    EXPECT_EQ(Prefs::GetInt("b"), 2);

    Prefs::DeleteAll();
    Prefs::Reset();
    EXPECT_FALSE(Prefs::HasKey("b"));
    EXPECT_EQ(json::parse(ReadText(File())), json::object());
}

TEST_F(PrefsTest, RefusesNonFiniteFloatsWithAWarning) {
    Prefs::SetFloat("x", 1.f);
    LogCapture log;
    Prefs::SetFloat("x", std::nanf(""));
    Prefs::SetFloat("x", INFINITY);
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);
    Prefs::Reset();
    EXPECT_EQ(Prefs::GetFloat("x"), 1.f);
}

TEST(PrefsFolder, TakesTheOverrideThenXdgConfigHomeThenHome) {
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string xdg = savedXdg ? savedXdg : "";
    const std::string home = std::getenv("HOME");
    struct Case {
        const char* override;  // TALOMIR_PREFS_DIR, nullptr: unset
        const char* xdg;       // XDG_CONFIG_HOME, nullptr: unset
        fs::path expected;
    };
    const Case cases[] = {
        {"/data/p", "/cfg", "/data/p/prefs.json"},
        {"", "/cfg", "/cfg/talomir/prefs.json"},  // an empty override counts as unset
        {nullptr, "/cfg", "/cfg/talomir/prefs.json"},
        {nullptr, nullptr, fs::path(home) / ".config/talomir/prefs.json"},
        {nullptr, "relative/cfg", fs::path(home) / ".config/talomir/prefs.json"},  // XDG ignores it
    };
    for (const auto& c : cases) {
        if (c.override)
            setenv("TALOMIR_PREFS_DIR", c.override, 1);
        else
            unsetenv("TALOMIR_PREFS_DIR");
        if (c.xdg)
            setenv("XDG_CONFIG_HOME", c.xdg, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(Prefs::FilePath(), c.expected)
            << (c.override ? c.override : "(unset)") << " / " << (c.xdg ? c.xdg : "(unset)");
    }
    unsetenv("TALOMIR_PREFS_DIR");
    setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    Prefs::Reset();
}

TEST(PrefsFolder, CreatesTheConfigFolderOnTheFirstWrite) {
    const fs::path config = testenv::FreshDir("xdg") / "not-yet";
    const std::string saved = std::getenv("XDG_CONFIG_HOME");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    Prefs::Reset();
    Prefs::SetInt("SystemCounter", 1);
    EXPECT_TRUE(fs::is_regular_file(config / "talomir/prefs.json"));
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    Prefs::Reset();
}

TEST_F(PrefsTest, CorruptOrUnreadableFileGivesAnEmptyStoreAndIsKeptAside) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"not JSON", [](const fs::path& f) { WriteText(f, "SystemCounter=3\n"); }},
        {"cut short", [](const fs::path& f) { WriteText(f, R"({"SystemCounter": 3, "UniqueID": "ab)"); }},
        {"an array", [](const fs::path& f) { WriteText(f, "[1, 2, 3]"); }},
        {"empty", [](const fs::path& f) { WriteText(f, ""); }},
        {"a folder", [](const fs::path& f) { fs::create_directory(f); }},
        // Valid JSON, but no file the game writes is anywhere near 1 MiB: it is not read at all.
        {"over 1 MiB",
         [](const fs::path& f) {
             WriteText(f, R"({"SystemCounter": 3, "pad": ")" + std::string(1 << 20, 'x') + "\"}");
         }},
        // Opening a FIFO for reading would wait for a writer: every start would hang.
        {"a FIFO", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = testenv::FreshDir("corrupt");
        setenv("TALOMIR_PREFS_DIR", dir.c_str(), 1);
        const fs::path file = dir / "prefs.json";
        // An earlier bad file is already aside: it must not be overwritten.
        WriteText(dir / "prefs.json.bad-1", "older");
        c.make(file);
        const bool isFolder = !fs::is_regular_file(file);
        const std::string original = isFolder ? "" : ReadText(file);
        Prefs::Reset();

        LogCapture log;
        EXPECT_FALSE(Prefs::HasKey("SystemCounter"));
        EXPECT_EQ(log.Count(LogLevel::Warning), 1);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "prefs.json.bad-2"));
        EXPECT_EQ(ReadText(dir / "prefs.json.bad-1"), "older");
        ASSERT_TRUE(fs::exists(dir / "prefs.json.bad-2"));
        if (!isFolder) {
            EXPECT_EQ(ReadText(dir / "prefs.json.bad-2"), original);
        }
        // The player is to be told where the old file went, once.
        const std::vector<PrefsNotice> notices = Prefs::TakeNotices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].kind, PrefsNotice::Kind::SetAside);
        EXPECT_EQ(notices[0].keptAs, dir / "prefs.json.bad-2");
        EXPECT_TRUE(Prefs::TakeNotices().empty());

        // The store works on: the next write makes a new good file and leaves the kept ones alone.
        Prefs::SetInt("SystemCounter", 1);
        Prefs::Reset();
        EXPECT_EQ(Prefs::GetInt("SystemCounter"), 1);
        EXPECT_EQ(log.Count(LogLevel::Warning), 1);
        EXPECT_EQ(FilesIn(dir),
                  (std::vector<std::string>{"prefs.json", "prefs.json.bad-1", "prefs.json.bad-2"}));
    }
}

TEST_F(PrefsTest, UnwritableFolderWarnsOnceAndKeepsTheValuesInMemory) {
    // A folder under a regular file can never be made, not even by root.
    const fs::path blocker = dir_ / "blocker";
    WriteText(blocker, "x");
    setenv("TALOMIR_PREFS_DIR", (blocker / "talomir").c_str(), 1);
    Prefs::Reset();

    LogCapture log;
    Prefs::SetInt("SystemCounter", 1);
    Prefs::SetFloat("Settings_SegmentLength", 1.5f);
    Prefs::SetString("UniqueID", "id");
    Prefs::DeleteKey("UniqueID");
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "cannot write"));
    const std::vector<PrefsNotice> notices = Prefs::TakeNotices();
    ASSERT_EQ(notices.size(), 1u) << "one notice for the player, like the one log line";
    EXPECT_EQ(notices[0].kind, PrefsNotice::Kind::NotKept);
    EXPECT_EQ(notices[0].error, ENOTDIR);
    EXPECT_EQ(Prefs::GetInt("SystemCounter"), 1);
    EXPECT_EQ(Prefs::GetFloat("Settings_SegmentLength"), 1.5f);
    Prefs::Reset();
    EXPECT_FALSE(Prefs::HasKey("SystemCounter")) << "nothing reached the disk";
}

// A damaged file in a folder where nothing can be renamed stays as it is: the store starts empty in memory
// and says so once, and no later write touches the file.
TEST_F(PrefsTest, ADamagedFileThatCannotBeMovedAsideIsLeftAsItIsWithOneNotice) {
    WriteText(File(), "{\"SystemCounter\": 3,");
    Prefs::Reset();
    ImmutableFolder frozen(dir_);
    if (!frozen.Ok()) GTEST_SKIP() << "this file system has no immutable attribute";
    EXPECT_FALSE(Prefs::HasKey("SystemCounter"));
    Prefs::SetInt("SystemCounter", 1);
    const std::vector<PrefsNotice> notices = Prefs::TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, PrefsNotice::Kind::LeftInPlace);
    EXPECT_EQ(notices[0].file, File());
    EXPECT_EQ(Prefs::GetInt("SystemCounter"), 1);
    EXPECT_EQ(ReadText(File()), "{\"SystemCounter\": 3,");
}

// A file-size limit (it holds for root too) fails every write of the store: EFBIG, with SIGXFSZ ignored as
// the game ignores it. Run in a child process, which takes the limit.
TEST_F(PrefsTest, AFileSizeLimitKeepsTheValuesInMemoryWithOneNotice) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{0, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
        Prefs::SetInt("SystemCounter", 1);
        Prefs::SetString("UniqueID", "id");
        const std::vector<PrefsNotice> notices = Prefs::TakeNotices();
        if (notices.size() != 1 || notices[0].kind != PrefsNotice::Kind::NotKept) ::_exit(11);
        if (notices[0].error != EFBIG) ::_exit(12);
        if (Prefs::GetInt("SystemCounter") != 1 || Prefs::GetString("UniqueID") != "id") ::_exit(13);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the limit's signal ended the store's writer";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(FilesIn(dir_), std::vector<std::string>{}) << "no temporary file is left";
}

TEST_F(PrefsTest, ImmutableFolderKeepsTheOldFileAndWarnsOnce) {
    Prefs::SetInt("SystemCounter", 4);
    Prefs::Reset();
    const std::string before = ReadText(File());
    {
        ImmutableFolder frozen(dir_);
        if (!frozen.Ok()) GTEST_SKIP() << "this file system has no immutable attribute";
        LogCapture log;
        EXPECT_EQ(Prefs::GetInt("SystemCounter"), 4);
        Prefs::SetInt("SystemCounter", 5);
        Prefs::SetInt("SystemCounter", 6);
        EXPECT_EQ(log.Count(LogLevel::Warning), 1);
        EXPECT_EQ(Prefs::GetInt("SystemCounter"), 6);
        EXPECT_EQ(ReadText(File()), before);
    }
    // Once the folder can be written again the next write goes through.
    LogCapture log;
    Prefs::SetInt("SystemCounter", 7);
    Prefs::Reset();
    EXPECT_EQ(Prefs::GetInt("SystemCounter"), 7);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

namespace {
// One whole state of the killed writer: its number and a long filler that depends on it, so a file that
// mixes two writes or stops short shows.
std::string StateText(int n) {
    return std::to_string(n) + ":" + std::string(200000, char('a' + n % 26));
}
int StateNumber(const std::string& text) {
    return text.empty() ? 0 : std::atoi(text.c_str());
}
}  // namespace

TEST_F(PrefsTest, WriterKilledMidWriteLeavesAWholeEarlierOrLaterFile) {
    Prefs::SetInt("fixed", 42);
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pauseUs(0, 25000);

    int last = 0;
    int killedMidWrite = 0;
    // Kill at random moments until several kills have landed inside a write (a temporary file is left),
    // which takes more rounds when serialising dominates (sanitizer builds).
    for (int round = 0; round < 400 && (round < 20 || killedMidWrite < 3); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            Prefs::Reset();
            int n = StateNumber(Prefs::GetString("state"));
            for (int i = 0; i < 100000; ++i) Prefs::SetString("state", StateText(++n));
            ::_exit(0);
        }
        ::usleep(useconds_t(pauseUs(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        for (const auto& name : FilesIn(dir_)) killedMidWrite += name.find(".tmp-") != std::string::npos;
        Prefs::Reset();
        LogCapture log;
        const std::string state = Prefs::GetString("state");
        ASSERT_EQ(log.Count(LogLevel::Warning), 0) << "the file must always parse";
        ASSERT_EQ(Prefs::GetInt("fixed"), 42);
        const int n = StateNumber(state);
        if (n > 0) {
            ASSERT_EQ(state, StateText(n)) << "a state must be whole";
        }
        ASSERT_GE(n, last) << "a state must never go back";
        last = n;
        EXPECT_EQ(FilesIn(dir_), std::vector<std::string>{"prefs.json"})
            << "a loaded store leaves no temp file";
    }
    EXPECT_GT(last, 0) << "the writers wrote nothing";
    EXPECT_GT(killedMidWrite, 0) << "no kill landed inside a write; the test proved nothing";
}

// The browser build copies the folder into the browser's store from this hook: it must come after every
// write that reached the file (with the file complete by then) and after a damaged file was set aside, so
// that the repair is kept too, and never after a write that failed.
TEST_F(PrefsTest, TheAfterWriteHookFollowsEveryStoredChangeAndTheRepairOfADamagedFile) {
    std::vector<std::string> seen;  // the file's text at each call
    Prefs::SetAfterWrite([&] { seen.push_back(ReadText(File())); });
    WriteText(File(), "{ not json");
    EXPECT_EQ(Prefs::GetInt("Missing"), 0);
    ASSERT_EQ(seen.size(), 1u) << "the damaged file was moved aside";
    EXPECT_TRUE(fs::exists(dir_ / "prefs.json.bad-1"));

    Prefs::SetInt("SystemCounter", 3);
    Prefs::DeleteKey("SystemCounter");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NE(seen[1].find("\"SystemCounter\": 3"), std::string::npos) << seen[1];
    EXPECT_EQ(seen[2].find("SystemCounter"), std::string::npos) << seen[2];

    // Kept across Reset (a build's hook, not a value); a folder that cannot be made gives no call.
    const fs::path blocker = dir_ / "blocker";
    WriteText(blocker, "x");
    setenv("TALOMIR_PREFS_DIR", (blocker / "talomir").c_str(), 1);
    Prefs::Reset();
    LogCapture log;
    Prefs::SetInt("SystemCounter", 4);
    EXPECT_EQ(seen.size(), 3u);
    Prefs::SetAfterWrite({});
}
