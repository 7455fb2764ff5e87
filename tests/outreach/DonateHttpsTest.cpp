// The donation client against a real HTTPS server on 127.0.0.1 (donation_server.py), with a test CA made
// by openssl for this process.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "OutreachFixture.h"
#include "outreach/AnalyticsEvents.h"
#include "outreach/DonationServer.h"
#include "platform/Log.h"
#include "platform/net/CurlHttp.h"

using namespace outreachtest;
namespace fs = std::filesystem;

namespace {

// One server process is shared by the whole suite, since starting it is slow compared with a test.
// Its reply mode and its list of requests carry over between tests, so each test sets the mode and
// SetUp empties the list.
class DonateHttps : public OutreachFixture {
  protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<DonationServer>();
        // Start reports trouble as text; an empty string means that the server is running.
        const std::string problem = server_->Start(kSecret);
        ASSERT_TRUE(problem.empty()) << problem;
        dir_ = server_->dir;
        goodPort_ = server_->goodPort;
        otherHostPort_ = server_->otherHostPort;
    }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        OutreachFixture::SetUp();
        CurlHttp::Install();
        server_->ClearRequests();
        UseServer(goodPort_, "ca.pem");
    }
    void TearDown() override {
        OutreachFixture::TearDown();
        CurlHttp::Shutdown();
    }
    // The game takes its address and its certificate authority from these variables, so this has
    // to be called before the game starts. The authority is a file name within the server's
    // folder.
    static void UseServer(int port, const std::string& ca) {
        setenv("TALOMIR_DONATION_URL", ("https://127.0.0.1:" + std::to_string(port)).c_str(), 1);
        setenv("TALOMIR_DONATION_CA", (dir_ / ca).c_str(), 1);
    }
    static void Mode(const std::string& mode) { server_->Mode(mode); }
    static std::vector<nlohmann::json> ServerRequests() { return server_->Requests(); }
    // Starts the game and runs frames (a few milliseconds of real time each) until the fetch has ended;
    // returns the frames drawn meanwhile.
    uint64_t StartAndFetch(float timeout = 10.f) {
        StartOptions options;
        options.requestTimeout = timeout;
        StartGame(options);
        // The sleep makes frames pass in real time. Without it the loop would spin through its
        // frames before the server had time to answer.
        rt->scene().slots.input.push_back([] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
        uint64_t before = rt->scene().clock.frameCount;
        FinishFetch(20000);
        EXPECT_FALSE(donate->cor_GetDonatioanInfo.IsRunning()) << "the fetch did not end";
        return rt->scene().clock.frameCount - before;
    }

    static inline std::unique_ptr<DonationServer> server_;
    static inline fs::path dir_;
    static inline int goodPort_ = 0;
    static inline int otherHostPort_ = 0;
};

}  // namespace

TEST_F(DonateHttps, AGoodReplyIsAcceptedAndFillsThePanel) {
    Mode("good");
    StartAndFetch();
    EXPECT_TRUE(donate->isDonationInit);
    // The button is told the outcome exactly once per fetch. A rejected reply gives a single
    // false, and a connection that never succeeds gives no entry at all.
    EXPECT_EQ(buttonStates, std::vector<bool>{true});
    EXPECT_EQ(donate->txt_Title->text, "Support Talomir");
    rt->Step();
    auto bars = donate->rt_Content->gameObject()->GetComponentsInChildren<BarDonationInfo>();
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0]->cardNumber, "1234567890123456");
    // The C++ literal stands for two backslashes in the address, which must arrive unchanged.
    EXPECT_EQ(bars[1]->str_Url, "https://example.org/a\\\\b");
    auto requests = ServerRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["path"], "/games/talomir/talomir.php");
    // The body is compared as exact text, so the order of the keys matters and the language is
    // sent as a number.
    EXPECT_EQ(requests[0]["request"], "{\"uniqueID\":\"" + Globals::uniqueID +
                                          "\",\"sysLang\":" + std::to_string(int(Locale::Current())) + "}");
}

TEST_F(DonateHttps, RepliesThatFailAreRejectedWithOneRequestEach) {
    struct Case {
        const char* mode;
        // Tells whether the panel shows the reply's text although the reply is rejected. That
        // holds for the two hash failures, where the content can be read and only the check fails;
        // the other replies yield nothing to show.
        bool filled;
    };
    for (const Case& c :
         {Case{"wrong_hash", true}, Case{"upper_hash", true}, Case{"crlf", false}, Case{"no_marker", false},
          Case{"error_page", false}, Case{"place_minus1", false}, Case{"broken_json", false},
          Case{"oversized", false}, Case{"oversized_announced", false}, Case{"redirect", false}}) {
        SCOPED_TRACE(c.mode);
        server_->ClearRequests();
        Mode(c.mode);
        LogCapture log;
        StartAndFetch();
        EXPECT_FALSE(donate->isDonationInit);
        EXPECT_EQ(buttonStates, std::vector<bool>{false});
        // A reply that arrives but is no good ends the fetch after the first attempt. Only
        // connection failures are tried again, as the next test shows.
        EXPECT_EQ(donate->reconnectAttepts, 1);
        EXPECT_EQ(ServerRequests().size(), 1u) << "not retried, and a redirect is not followed";
        EXPECT_EQ(donate->txt_Title->text == "Support Talomir", c.filled);
        // rfind with position 0 is a prefix test, so it covers both oversized modes. The limit of
        // 1048576 bytes is 1 MiB.
        if (std::string(c.mode).rfind("oversized", 0) == 0) {
            EXPECT_TRUE(log.Contains(LogLevel::Warning, "reply larger than 1048576 bytes"));
        }
    }
}

TEST_F(DonateHttps, ConnectionFailuresAreRetriedUpToFiveRequests) {
    struct Case {
        const char* what;
        int port;
        const char* ca;
        const char* logged;
        bool reachesServer;
    };
    // The three cases fail at different points: no listener, a certificate signed by an authority
    // other than the given one, and a trusted certificate issued for a different host name. In the
    // last two the TLS handshake fails before any HTTP request is sent, so the server lists none.
    for (const Case& c :
         {Case{"closed port", ClosedPort(), "ca.pem", "Couldn't connect", false},
          Case{"untrusted certificate", goodPort_, "other-ca.pem", "local issuer", false},
          Case{"certificate for another host", otherHostPort_, "ca.pem", "subject name", false}}) {
        SCOPED_TRACE(c.what);
        server_->ClearRequests();
        Mode("good");
        UseServer(c.port, c.ca);
        LogCapture log;
        StartAndFetch();
        EXPECT_EQ(donate->reconnectAttepts, 5);
        EXPECT_EQ(log.Count(LogLevel::Warning), 5);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, c.logged));
        // With no reply there is no verdict, so the button is left as it was instead of being told
        // false.
        EXPECT_TRUE(buttonStates.empty());
        EXPECT_FALSE(donate->isDonationInit);
        EXPECT_EQ(ServerRequests().empty(), !c.reachesServer)
            << "the request never reaches an unchecked peer";
    }
}

TEST_F(DonateHttps, AReplySlowerThanTheTimeOutIsAConnectionErrorAndFramesGoOn) {
    // The server answers after 3 s: each of the five requests times out at 0.4 s.
    Mode("slow");
    LogCapture log;
    StartAndFetch(0.4f);
    EXPECT_EQ(donate->reconnectAttepts, 5);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "(28)"));
    EXPECT_FALSE(donate->isDonationInit);

    // While a request waits the game draws on: with a server that takes the request and never answers,
    // frames keep coming back while the request is out. (A request made on the main thread would hold the
    // frame until its time-out, and the next frames would see the second attempt.)
    server_->ClearRequests();
    Mode("no_answer");
    StartOptions options;
    options.requestTimeout = 30.f;
    StartGame(options);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    uint64_t frames = 0;
    while (ServerRequests().empty() && std::chrono::steady_clock::now() < until) {
        rt->Step();
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(ServerRequests().size(), 1u) << "the request never reached the server";
    rt->Step(10);
    EXPECT_TRUE(donate->cor_GetDonatioanInfo.IsRunning());
    EXPECT_EQ(donate->reconnectAttepts, 1) << "the request waited in a frame (" << frames << " frames ran)";
}

TEST_F(DonateHttps, TheSecretIsInNoLogLineAndNoFileTheGameWrites) {
    unsetenv("TALOMIR_DEVELOPMENT");
    LogCapture log;
    for (const char* mode : {"good", "wrong_hash", "broken_json"}) {
        Mode(mode);
        StartAndFetch();
    }
    UseServer(ClosedPort(), "ca.pem");
    StartAndFetch();
    rate->Never();
    donate->DontShowAgainDonationLabel(false);
    ASSERT_TRUE(fs::exists(AnalyticsEvents::FilePath()));
    ASSERT_TRUE(fs::exists(prefsDir / "prefs.json"));
    rt.reset();

    for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find(kSecret), std::string::npos) << line.text;
    std::vector<fs::path> written;
    for (const fs::path& root : {testenv::Home(), prefsDir})
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file() && entry.path().parent_path() != dir_)
                written.push_back(entry.path());
    ASSERT_FALSE(written.empty());
    for (const auto& file : written) EXPECT_EQ(ReadText(file).find(kSecret), std::string::npos) << file;
}

TEST_F(DonateHttps, TheCheckCommandReportsEachOutcomeWithItsExitStatus) {
    const fs::path program = testenv::BinaryDir() / "talomir";
    ASSERT_TRUE(fs::exists(program));
    // Runs the real program in a child process and returns its standard output as JSON. Standard
    // error is dropped so that log lines cannot mix with it. Output that does not parse gives a
    // discarded value instead of an exception, which the is_object check then catches.
    auto run = [&](const std::string& args, int& status) {
        const std::string command = "'" + program.string() + "' --check-donation " + args + " 2>/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string out;
        char buffer[4096];
        // The pipe is read to its end before pclose; a child still writing could otherwise be cut
        // off.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        int raw = ::pclose(pipe);
        // A child ended by a signal has no exit status and is reported as -1, which matches none
        // of the expected values.
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return nlohmann::json::parse(out, nullptr, false);
    };
    const std::string good =
        "--url https://127.0.0.1:" + std::to_string(goodPort_) + " --ca '" + (dir_ / "ca.pem").string() + "'";
    struct Case {
        const char* mode;
        std::string args;
        int status;
        const char* outcome;
        int requests;
    };
    // The exit status sorts the outcomes: 0 for an accepted reply, 3 for a reply that was turned
    // down, 4 when no reply came after all five requests, and 1 when there is no usable address. A
    // plain http address falls under the last and causes no request.
    const Case cases[] = {
        {"good", good, 0, "accepted", 1},
        {"wrong_hash", good, 3, "check failed", 1},
        {"place_minus1", good, 3, "no content", 1},
        {"crlf", good, 3, "no marker", 1},
        {"good", "--url https://127.0.0.1:" + std::to_string(ClosedPort()), 4, "no reply", 5},
        {"good", "--url http://127.0.0.1:" + std::to_string(goodPort_), 1, "no address", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.args);
        Mode(c.mode);
        int status = -1;
        nlohmann::json result = run(c.args, status);
        EXPECT_EQ(status, c.status);
        ASSERT_TRUE(result.is_object());
        EXPECT_EQ(result["outcome"], c.outcome);
        EXPECT_EQ(result["requests"], c.requests);
        EXPECT_EQ(result["accepted"], c.status == 0);
        if (c.status == 0) {
            EXPECT_EQ(result["title"], "Support Talomir");
            ASSERT_EQ(result["entries"].size(), 2u);
            EXPECT_EQ(result["entries"][0]["kind"], "card");
            EXPECT_EQ(result["entries"][0]["cardNumber"], "1234567890123456");
            EXPECT_EQ(result["entries"][1]["url"], "https://example.org/a\\\\b");
        }
    }
    // The child inherits this process's environment, so the address set by SetUp has to go before
    // a run without arguments can report that it has none.
    unsetenv("TALOMIR_DONATION_URL");
    int status = -1;
    EXPECT_EQ(run("", status)["outcome"], "no address");
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(fs::is_empty(prefsDir)) << "the check stores nothing";
}

namespace {

bool MapsHoldLibcurl() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libcurl") != std::string::npos) return true;
    return false;
}

}  // namespace

TEST_F(DonateHttps, LibcurlIsLoadedByTheFirstRequestAndItsAbsenceIsSaidAndFailsTheRequest) {
    // The game does not link it: its start-up loads none of libcurl's libraries.
    const fs::path program = testenv::BinaryDir() / "talomir";
    const fs::path listing = testenv::FreshDir("needed") / "needed.txt";
    ASSERT_EQ(testenv::Shell("readelf -d '" + program.string() + "' > '" + listing.string() + "'"), 0);
    std::ifstream in(listing);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("NEEDED"), std::string::npos);
    EXPECT_EQ(text.find("libcurl"), std::string::npos);

    // In this process: installed, not loaded; the first request loads it.
    EXPECT_FALSE(CurlHttp::LibraryLoaded());
    EXPECT_FALSE(MapsHoldLibcurl());
    Mode("good");
    StartAndFetch();
    EXPECT_TRUE(donate->isDonationInit);
    EXPECT_TRUE(CurlHttp::LibraryLoaded());
    EXPECT_TRUE(MapsHoldLibcurl());

    // Without the library the check makes no request, says why, and fails as an unreachable server does.
    const fs::path err = listing.parent_path() / "err.txt";
    const std::string command = "TALOMIR_LIBCURL=/nonexistent/libcurl.so.4 '" + program.string() +
                                "' --check-donation --url https://127.0.0.1:" + std::to_string(goodPort_) +
                                " --ca '" + (dir_ / "ca.pem").string() + "' > '" + (err.string() + ".out") +
                                "' 2> '" + err.string() + "'";
    server_->ClearRequests();
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 4);
    std::ifstream errIn(err);
    std::string errText((std::istreambuf_iterator<char>(errIn)), std::istreambuf_iterator<char>());
    EXPECT_NE(errText.find("libcurl (/nonexistent/libcurl.so.4) cannot be loaded"), std::string::npos)
        << errText;
    EXPECT_TRUE(ServerRequests().empty());
}
