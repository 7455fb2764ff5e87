// The donation endpoint failing while a whole round is played (see GameFixture.h), through the real HTTPS
// client against a local server (outreach/DonationServer.h): refused, silent, a byte a second, not HTTP,
// an error page, an unsigned reply, a body over the limit, and one that never answers at all. A failed
// fetch is not the player's business: the round goes on as if nothing happened, no panel or message comes
// up, the Donate button stays off, and quitting does not wait for the request.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "e2e/GameFixture.h"
#include "outreach/Donate.h"
#include "outreach/DonationServer.h"
#include "outreach/OutreachFixture.h"
#include "platform/net/CurlHttp.h"

namespace {

using namespace e2etest;
using namespace outreachtest;

// One way of failing: the address, how the server answers, the request's time-out, how the fetch must end,
// and (untilStep) the game step that ends the fault's watch instead of the end of its fetch.
struct Fault {
    std::string what;
    std::string url;
    std::string mode;
    float timeout = 2.f;
    std::string outcome;
    int untilStep = -1;
    // Requests the fault sends: a connection error is retried while the run has requests left (five).
    int requests = 1;
};

// What the game did while a fault's request was outstanding.
struct Watched {
    std::string outcome;
    int requests = 0;
    uint64_t frames = 0;
    double worstFrame = 0;
    std::set<int> steps;
};

class DonationFault : public GameFixture {
  protected:
    static void SetUpTestSuite() {
        GameFixture::SetUpTestSuite();
        server_ = std::make_unique<DonationServer>();
        problem_ = server_->Start(kSecret);
    }
    static void TearDownTestSuite() {
        server_.reset();
        GameFixture::TearDownTestSuite();
    }

    void SetUp() override {
        ASSERT_TRUE(problem_.empty()) << problem_;
        server_->ClearRequests();
        server_->Mode("good");
        // The game's own fetch at start goes to a port that never answers, and would wait ten minutes.
        silent_ = std::make_unique<LocalPort>(true);
        setenv("TALOMIR_DONATION_URL", silent_->url().c_str(), 1);
        setenv("TALOMIR_DONATION_SECRET", kSecret.c_str(), 1);
        setenv("TALOMIR_DONATION_CA", server_->Ca().c_str(), 1);
        CurlHttp::Install();
        GameFixture::SetUp();
        ASSERT_NE(Donate::main, nullptr);
        Donate::main->requestTimeout = 600.f;
        Donate::main->OnDonateButtonState.AddListener([this](bool on) { buttonStates_.push_back(on); });
        afterFrame_ = [this](double seconds) { Watch(seconds); };
    }
    void TearDown() override {
        afterFrame_ = nullptr;
        GameFixture::TearDown();
        CurlHttp::Shutdown();
        for (const char* v : {"TALOMIR_DONATION_URL", "TALOMIR_DONATION_SECRET", "TALOMIR_DONATION_CA"})
            unsetenv(v);
    }

    // After every frame: the fault in hand is watched; once its fetch has ended (or the round has come to
    // its step) the next one is sent.
    void Watch(double seconds) {
        Donate* donate = Donate::main;
        Menu* menu = game_.menu;
        if (!donate || !menu) return;
        for (const Ref<UI_LabelEasing>& panel : game_.controller->panels)
            if (panel && !panel->isHided && panel != menu->label_Save && panel != menu->label_Saved)
                popped_.insert(panel->gameObject()->name);
        if (menu->mBtn_Settings_Donate->gameObject()->activeSelf()) donateButtonShown_ = true;
        if (current_ >= faults_.size()) return;
        const Fault& fault = faults_[current_];
        Watched& w = watched_[current_];
        ++w.frames;
        w.worstFrame = std::max(w.worstFrame, seconds);
        w.steps.insert(game_.recorder->round().step);
        const bool running = donate->cor_GetDonatioanInfo.IsRunning();
        if (fault.untilStep >= 0 ? game_.recorder->round().step < fault.untilStep : running) return;
        w.outcome = running ? "(waiting)" : donate->fetchOutcome;
        w.requests = donate->reconnectAttepts - requestsBefore_;
        if (Find("ToastMessage")) popped_.insert("a toast after " + fault.what);
        if (++current_ < faults_.size()) Send(faults_[current_]);
    }
    void Send(const Fault& fault) {
        Donate* donate = Donate::main;
        server_->Mode(fault.mode.empty() ? "good" : fault.mode);
        std::string problem;
        donate->settings->endpoint = DonationSettings::EndpointFrom(fault.url, problem);
        donate->requestTimeout = fault.timeout;
        donate->reconnectAttepts = requestsBefore_ = 5 - fault.requests;
        donate->GetDonationInfo();
    }

    static inline std::unique_ptr<DonationServer> server_;
    static inline std::string problem_;
    std::unique_ptr<LocalPort> silent_;
    std::vector<Fault> faults_;
    std::vector<Watched> watched_;
    size_t current_ = 0;
    int requestsBefore_ = 0;
    std::vector<bool> buttonStates_;
    std::set<std::string> popped_;
    bool donateButtonShown_ = false;
};

TEST_F(DonationFault, ARoundPlayedWhileTheEndpointFailsEveryWayIsUndisturbedAndQuittingDoesNotWait) {
    const std::string server = server_->url(), silent = silent_->url();
    // The game's own fetch at start hangs while the original is recorded and every slice imitated; from
    // then on each fault is sent when the one before has ended, and the last one hangs to the end.
    faults_ = {
        {"the start's fetch, to a port that never answers", silent, "", 600.f, "(waiting)", 2},
        {"a closed port", LocalPort(false).url(), "", 2.f, "no reply", -1, 5},
        {"a port that never answers", silent, "", 0.5f, "no reply"},
        {"a server that reads the request and never answers", server, "no_answer", 0.5f, "no reply"},
        {"a reply at a byte a second", server, "trickle", 1.5f, "no reply"},
        {"bytes that are not HTTP", server, "not_http", 2.f, "no reply"},
        {"a web page", server, "html", 2.f, "no marker"},
        {"an error page", server, "error_page", 2.f, "no marker"},
        {"the marker and no JSON", server, "marker_html", 2.f, "unreadable"},
        {"a reply without its hash", server, "unsigned", 2.f, "check failed"},
        {"a reply over the size limit", server, "oversized", 2.f, "too large"},
        {"a reply of fifteen thousand entries", server, "many_entries", 2.f, "check failed"},
        {"a request that hangs", silent, "", 600.f, "(waiting)", 99},
    };
    watched_.assign(faults_.size(), {});

    PlayRoundByClicks();
    ExpectTwoSavedFiles();
    // The faults after the first came during the rest of the round; on a slow machine the last ones may
    // come after it. Their time-outs run on the clock, however many frames a machine draws meanwhile.
    ASSERT_TRUE(UntilOnTheClock([&] { return current_ == faults_.size() - 1; })) << "stuck at " << current_;
    Frames(30);

    Donate* donate = Donate::main;
    EXPECT_TRUE(donate->cor_GetDonatioanInfo.IsRunning());
    watched_.back().outcome = "(waiting)";
    watched_.back().requests = donate->reconnectAttepts - requestsBefore_;
    for (size_t k = 0; k < faults_.size(); ++k) {
        const Watched& w = watched_[k];
        std::printf("%-52s %-13s requests %d  frames %5llu  worst frame %6.1f ms\n", faults_[k].what.c_str(),
                    w.outcome.c_str(), w.requests, static_cast<unsigned long long>(w.frames),
                    w.worstFrame * 1000.0);
        EXPECT_EQ(w.outcome, faults_[k].outcome) << faults_[k].what;
        EXPECT_EQ(w.requests, faults_[k].requests) << faults_[k].what;
        EXPECT_GT(w.frames, 0u) << faults_[k].what;
    }
    // The first request was outstanding all through the recording of the original and of every solve.
    EXPECT_TRUE(watched_[0].steps.count(0) && watched_[0].steps.count(1));
    EXPECT_GT(watched_[0].frames, uint64_t(loopSeconds_ / kFrame)) << "frames came all along";
    std::set<std::string> modes;
    for (const auto& request : server_->Requests()) modes.insert(request["mode"].get<std::string>());
    for (const Fault& fault : faults_) {
        if (!fault.mode.empty()) {
            EXPECT_TRUE(modes.count(fault.mode)) << fault.mode << " never reached the server";
        }
    }

    // Nothing for the player to see: no panel and no toast came up, the Donate button never showed.
    EXPECT_TRUE(popped_.empty()) << *popped_.begin();
    EXPECT_FALSE(donateButtonShown_);
    for (bool on : buttonStates_) EXPECT_FALSE(on);
    EXPECT_FALSE(donate->isDonationInit);
    EXPECT_TRUE(donate->lab_DonateInfo->isHided);
    EXPECT_EQ(log_.Count(LogLevel::Error), 0) << LogText();
    // Nor does the donation panel's key show the content of a rejected reply.
    Key(SDLK_m);
    Frames(30);
    EXPECT_TRUE(donate->lab_DonateInfo->isHided) << "M showed a rejected reply";

    // Quitting while the request hangs: the scene goes and the client's worker ends, at once (the request
    // itself would wait ten minutes).
    const auto start = std::chrono::steady_clock::now();
    scene_.Teardown();
    CurlHttp::Shutdown();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("quit while the request hangs: %.3f s\n", seconds);
    EXPECT_LT(seconds, 60.0);
}

}  // namespace
