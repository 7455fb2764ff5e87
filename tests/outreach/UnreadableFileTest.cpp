// Every file the game and the tool read from the user's folders, with something else in its place: a FIFO
// (whose open would wait for its other end: the game frozen before its first frame, or for good at the
// rate prompt), a link to the zero device (bytes without end), a file far over what the game would ever
// write. Each reader returns, says so once, and goes on without the file.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "outreach/AnalyticsEvents.h"
#include "outreach/DonationSettings.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/UserDirs.h"
#include "platform/net/CurlHttp.h"
#include "support/Bounded.h"
#include "support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

std::vector<std::string> Warnings(const LogCapture& log) {
    std::vector<std::string> lines;
    for (const auto& line : log.Lines())
        if (line.level == LogLevel::Warning) lines.push_back(line.text);
    return lines;
}

// A port that takes connections (the kernel completes them; nobody answers): a request to it gets as far
// as the TLS handshake, where the CA file is loaded.
class Listener {
  public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(fd_, 4) == 0 && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd_); }
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

class UnreadableFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        config_ = testenv::FreshDir("config");
        data_ = testenv::FreshDir("data");
        prefs_ = testenv::FreshDir("prefs");
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        setenv("XDG_DATA_HOME", data_.c_str(), 1);
        setenv("TALOMIR_PREFS_DIR", prefs_.c_str(), 1);
        unsetenv("XDG_MUSIC_DIR");
        unsetenv("TALOMIR_DEVELOPMENT");
        Prefs::Reset();
        CurlHttp::Install();
    }
    void TearDown() override {
        CurlHttp::Shutdown();
        setenv("XDG_CONFIG_HOME", (testenv::Home() / ".config").c_str(), 1);
        setenv("XDG_DATA_HOME", (testenv::Home() / ".local/share").c_str(), 1);
        unsetenv("TALOMIR_PREFS_DIR");
        setenv("TALOMIR_DEVELOPMENT", "1", 1);
        Prefs::Reset();
    }
    fs::path config_, data_, prefs_;
    Listener listener_;
};

}  // namespace

TEST_F(UnreadableFiles, EachReaderReturnsAndSaysOnceWhyTheFileIsNotUsed) {
    ASSERT_NE(listener_.port(), 0);
    const fs::path ca = testenv::FreshDir("ca") / "ca.pem";
    struct Reader {
        const char* what;
        fs::path file;
        // The largest file the reader takes; 0 for a file that is only appended to.
        size_t largest;
        // Reads the file as the game does; returns what was said about it (warning lines, or the error of
        // the request) and checks what the game goes on with.
        std::function<std::vector<std::string>()> read;
    };
    const Reader readers[] = {
        {"prefs.json", prefs_ / "prefs.json", 1 << 20,
         [] {
             LogCapture log;
             Prefs::Reset();
             EXPECT_FALSE(Prefs::HasKey("SystemCounter"));
             return Warnings(log);
         }},
        {"donation.json", prefs_ / "donation.json", 64 * 1024,
         [] {
             LogCapture log;
             EXPECT_FALSE(DonationSettings::Load().HasEndpoint());
             return Warnings(log);
         }},
        {"user-dirs.dirs", config_ / "user-dirs.dirs", 64 * 1024,
         [] {
             LogCapture log;
             EXPECT_EQ(UserDirs::Folder("MUSIC", "Music"), UserDirs::Home() / "Music");
             return Warnings(log);
         }},
        {"events.jsonl", data_ / "talomir" / "events.jsonl", 0,
         [this] {
             // An event written first: after a failure the next one is told only once an event has been
             // written again.
             setenv("XDG_DATA_HOME", testenv::FreshDir("good-data").c_str(), 1);
             AnalyticsEvents::SendBuyNoAds(1);
             setenv("XDG_DATA_HOME", data_.c_str(), 1);
             LogCapture log;
             AnalyticsEvents::SendRateThisApp(3, true, false);
             return Warnings(log);
         }},
        {"the donation CA file", ca, 4 << 20,
         [this, ca] {
             HttpRequest request;
             request.url = "https://127.0.0.1:" + std::to_string(listener_.port()) + "/";
             request.caFile = ca.string();
             request.timeoutSeconds = 600;
             const std::shared_ptr<HttpCall> call = Http::Post(request);
             while (!call->IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
             EXPECT_EQ(call->outcome(), HttpOutcome::ConnectionError);
             return std::vector<std::string>{call->errorText()};
         }},
    };
    struct Kind {
        const char* what;
        std::function<void(const fs::path& file, size_t largest)> make;
        std::string said;
    };
    const Kind kinds[] = {
        {"a FIFO", [](const fs::path& f, size_t) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); },
         "not a regular file"},
        {"a link to the zero device", [](const fs::path& f, size_t) { fs::create_symlink("/dev/zero", f); },
         "not a regular file"},
        {"a file over the bound",
         [](const fs::path& f, size_t largest) { WriteText(f, std::string(largest + 1, ' ')); },
         "larger than"},
    };
    for (const Reader& r : readers) {
        for (const Kind& k : kinds) {
            if (r.largest == 0 && k.said == "larger than") continue;
            SCOPED_TRACE(std::string(r.what) + " as " + k.what);
            fs::remove_all(r.file);
            fs::create_directories(r.file.parent_path());
            k.make(r.file, r.largest);
            const std::vector<std::string> said =
                testenv::ReturnsWithin(std::string(r.what) + " as " + k.what, r.read);
            ASSERT_EQ(said.size(), 1u);
            EXPECT_NE(said[0].find(r.file.filename().string()), std::string::npos) << said[0];
            EXPECT_NE(said[0].find(k.said), std::string::npos) << said[0];
        }
    }
}
