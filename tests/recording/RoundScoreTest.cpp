// The scores of a round on the headless runtime: the anchors and each solve scored on the helper thread
// and taken in a later frame, the stars above the strip and beside the counter, the tip for a silent
// solve, the total at the final view, a start over while the helper works, and the texts in both
// languages.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include "platform/SystemLanguage.h"
#include "recording/RecorderScene.h"
#include "recording/RoundScore.h"
#include "ui/ScoreStars.h"

using namespace rectest;

namespace {

std::vector<float> Phrase() {
    return Concat({Silence(0.3f), Speech("seven"), Silence(0.6f), Speech("yellow"), Silence(0.6f),
                   Speech("umbrellas"), Silence(0.6f), Speech("tomorrow"), Silence(0.4f)});
}
std::vector<float> OtherPhrase() {
    return Concat({Silence(0.3f), Speech("purple"), Silence(0.6f), Speech("elephants"), Silence(0.6f),
                   Speech("dancing"), Silence(0.4f)});
}

// Quiet white noise (about -70 dB): a solve with nothing above the gate.
std::vector<float> Hiss(float seconds) {
    std::vector<float> s(size_t(seconds * kRate));
    uint32_t x = 12345;
    for (float& v : s) {
        x = x * 1664525u + 1013904223u;
        v = (float(x >> 8) / float(1 << 24) - 0.5f) * 0.0006f;
    }
    return s;
}

// Gold stars of a row (the row shows its stars), or -1 when the row shows nothing.
// Where a strip's row stands against what the strip shows, in screen pixels: the foot of the row (its
// stars or tip), the top of the strip's tallest bar (the strip's bars are mirrored about its middle line,
// each its column's level of the half height), the middle line and the quad's top edge.
struct RowOverStrip {
    float rowFoot, barsTop, middle, quadTop;
};
RowOverStrip Measure(const ScoreStars::Row& row, const Spectre::Segment& strip, Camera& camera,
                     Canvas& canvas) {
    float peak = 0.f;
    for (uint8_t v : static_cast<const Texture2D&>(*strip.texMain).data()) peak = std::max(peak, v / 255.f);
    const auto screenY = [&](float share) {
        return camera
            .WorldToScreenPoint(strip.Position() + glm::vec3(0.f, strip.Height() * 0.5f * share, 0.f))
            .y;
    };
    const glm::vec2 at = canvas.SurfaceToScreen(row.root->GetComponent<RectTransform>()->anchoredPosition());
    return {at.y - ScoreStars::kStripStarSize * 0.65f * Canvas::scaleFactor(), screenY(std::max(peak, 0.04f)),
            screenY(0.f), screenY(1.f)};
}

int Earned(const ScoreStars::Row& row) {
    if (!row.root || !row.root->activeInHierarchy()) return -1;
    if (row.tip && row.tip->activeInHierarchy()) return 0;
    int gold = 0;
    for (const auto& star : row.stars) {
        EXPECT_TRUE(star->gameObject()->activeInHierarchy());
        EXPECT_EQ(star->text, "\u2605");
        if (star->color == ScoreStars::kGold)
            ++gold;
        else
            EXPECT_EQ(star->color, ScoreStars::kUnearned);
    }
    return gold;
}

// A door the helper thread waits at until the test opens it.
class Gate {
  public:
    void Open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void Close() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = true;
};

class RoundScoring : public RecorderScene {
  protected:
    void TearDown() override {
        lastSolveGate.Open();
        Release(0);
        Release(1);
        RecorderScene::TearDown();
        Locale::SetOverride(std::nullopt);
    }

    // The recording scene with the scorer and its display, as the game scene builds them.
    void BuildScored(std::function<void(RoundScore&)> configure = {}) {
        SceneOptions options;
        options.extra = [&] {
            ScoreStarsSetup setup;
            setup.canvas = canvas;
            setup.trackCamera = view.camera;
            setup.spectre = view.spectre;
            setup.counterText = menu->txt_SegmentID.get();
            stars = BuildScoreStars(rt.scene(), setup);
            score = stars->gameObject()->GetComponent<RoundScore>();
            if (configure) configure(*score);
        };
        Build(options);
    }
    void AcceptedOriginal(const std::vector<float>& phrase) {
        RecordOriginalOf(phrase);
        ASSERT_FALSE(recorder->round().pieces.empty());
        SettleMenu();
        ASSERT_EQ(recorder->round().step, 1);
    }
    // One frame to see the new recordings, then the helper's work and one frame to take its results.
    void FinishScoring() {
        Step();
        score->WaitForScoring();
        Step();
    }
    // The solve of slice k as the scorer sees it, scored directly.
    ImitationScore::SliceScore Direct(int k) const {
        const auto anchors = ImitationScore::ComputeRoundAnchors(recorder->round().pieces);
        return ImitationScore::ScoreSolve(anchors, k, recorder->round().solves[size_t(k)]->GetAll());
    }
    // A computation of the anchors whose first two calls wait for Release(0) and Release(1).
    void HoldAnchors(RoundScore& s) {
        s.computeAnchors = [this](std::span<const std::span<const float>> slices) {
            const int call = anchorCalls++;
            if (call < 2) released[call].wait();
            return ImitationScore::ComputeRoundAnchors(slices);
        };
    }
    // A scorer whose score of the round's last slice waits at lastSolveGate (open unless a test closes it).
    void HoldLastSolve(RoundScore& s) {
        s.scoreSolve = [this](const ImitationScore::RoundAnchors& anchors, int index,
                              std::span<const float> solve) {
            if (index + 1 == anchors.Count()) lastSolveGate.Wait();
            return ImitationScore::ScoreSolve(anchors, index, solve);
        };
    }
    void Release(int k) {
        if (!gateOpen[k]) gates[k].set_value();
        gateOpen[k] = true;
    }
    // Blocks until the helper has started computing the anchors `calls` times.
    bool WaitForAnchorCalls(int calls) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (anchorCalls.load() < calls)
            if (std::chrono::steady_clock::now() > until)
                return false;
            else
                std::this_thread::yield();
        return true;
    }

    ScoreStars* stars = nullptr;
    RoundScore* score = nullptr;
    Gate lastSolveGate;
    std::atomic<int> anchorCalls{0};
    std::promise<void> gates[2];
    std::shared_future<void> released[2] = {gates[0].get_future().share(), gates[1].get_future().share()};
    bool gateOpen[2] = {false, false};
};

TEST_F(RoundScoring, StarsComeAboveTheStripAndBesideTheCounterOnceTheSolveIsScored) {
    BuildScored();
    AcceptedOriginal(Phrase());
    const size_t count = recorder->round().pieces.size();
    ASSERT_GE(count, 3u);
    FinishScoring();
    ASSERT_TRUE(score->anchorsReady());
    ASSERT_EQ(score->slices.size(), count);

    // The imitation is the reversed slice itself: a good one.
    RecordSolveOf(recorder->round().pieces[0].samples);
    // The next frame sends the solve to the helper; its score comes in a later frame, and until then
    // nothing shows.
    Step();
    EXPECT_TRUE(score->slices[0].pending);
    EXPECT_FALSE(score->slices[0].scored);
    EXPECT_EQ(Earned(stars->stripRows[0]), -1);
    EXPECT_EQ(Earned(stars->counterRow), -1);
    FinishScoring();

    const ImitationScore::SliceScore want = Direct(0);
    const RoundScore::Slice& got = score->slices[0];
    ASSERT_TRUE(got.scored);
    EXPECT_FALSE(got.pending);
    EXPECT_FLOAT_EQ(got.score, want.score);
    EXPECT_EQ(got.stars, want.stars);
    EXPECT_GE(got.stars, 1);
    EXPECT_FALSE(score->scoring());
    EXPECT_EQ(Earned(stars->stripRows[0]), got.stars);
    // The counter names slice 2 now, which has no score: nothing beside it (the solve just made keeps
    // its stars over its strip).
    EXPECT_EQ(recorder->round().piece, 1);
    EXPECT_EQ(Earned(stars->counterRow), -1);
    EXPECT_EQ(stars->counterRow.root->parent(), menu->txt_SegmentID->gameObject());
    // Slices without a solve show nothing.
    for (size_t k = 1; k < count; ++k) EXPECT_EQ(Earned(stars->stripRows[k]), -1) << k;

    // The row sits over the part of its strip in view, inside the track band, just over the strip's bars
    // (or at the band's top when they reach it).
    const Spectre::Segment& strip = *view.spectre->list_SolveSegments[0];
    const RectInt band = view.camera->pixelRect();
    const glm::vec3 left =
        view.camera->WorldToScreenPoint(strip.Position() - glm::vec3(strip.Width() / 2, 0, 0));
    const glm::vec3 right =
        view.camera->WorldToScreenPoint(strip.Position() + glm::vec3(strip.Width() / 2, 0, 0));
    const glm::vec2 at = stars->stripRows[0].root->GetComponent<RectTransform>()->anchoredPosition();
    const glm::vec2 screen = canvas->SurfaceToScreen(at);
    EXPECT_GE(screen.x, std::max(left.x, float(band.x)));
    EXPECT_LE(screen.x, std::min(right.x, float(band.x + band.width)));
    EXPECT_LT(screen.y, float(band.y + band.height));
    const RowOverStrip over = Measure(stars->stripRows[0], strip, *view.camera, *canvas);
    const float bandTop = float(band.y + band.height);
    EXPECT_GE(over.rowFoot, std::min(over.barsTop, bandTop - 60.f * Canvas::scaleFactor()) - 1.f)
        << "the row covers the strip's bars";
    EXPECT_LE(over.rowFoot, std::max(over.barsTop, over.middle) + 30.f * Canvas::scaleFactor())
        << "the row floats above its strip's bars";

    // Solving the slice again replaces its score with the new one's.
    recorder->SetSegment(0);
    SettleMenu();
    RecordSolveOf(Concat({Speech("la la la"), Silence(0.2f)}));
    Step();
    EXPECT_FALSE(score->slices[0].scored);
    FinishScoring();
    EXPECT_FLOAT_EQ(score->slices[0].score, Direct(0).score);
    EXPECT_EQ(Earned(stars->stripRows[0]), score->slices[0].silent ? 0 : score->slices[0].stars);
}

TEST_F(RoundScoring, ASilentOrEmptySolveGetsNoStarsAndTheTip) {
    struct Case {
        const char* name;
        std::vector<float> solve;
    };
    const Case cases[] = {
        {"digital silence", Silence(1.f)},
        {"a quiet hiss", Hiss(1.f)},
    };
    BuildScored();
    AcceptedOriginal(Phrase());
    ASSERT_GE(recorder->round().pieces.size(), 3u);
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordSolveOf(c.solve);
        FinishScoring();
        const RoundScore::Slice& got = score->slices[size_t(k)];
        ASSERT_TRUE(got.scored);
        EXPECT_TRUE(got.silent);
        EXPECT_EQ(got.stars, 0);
        EXPECT_EQ(got.score, 0.f);
        const ScoreStars::Row& row = stars->stripRows[size_t(k)];
        EXPECT_EQ(Earned(row), 0);
        ASSERT_TRUE(row.tip);
        EXPECT_EQ(row.tip->GetComponent<Text>()->text, "try again");
        for (const auto& star : row.stars) EXPECT_FALSE(star->gameObject()->activeInHierarchy());
        // A quiet solve's strip shows a thin line about its middle: its tip stands just over that line,
        // not at the top of the strip's (empty) quad far above it.
        const RowOverStrip over =
            Measure(row, *view.spectre->list_SolveSegments[size_t(k)], *view.camera, *canvas);
        EXPECT_GE(over.rowFoot, over.barsTop - 1.f);
        EXPECT_LT(over.rowFoot - over.middle, 0.3f * (over.quadTop - over.middle))
            << "the tip floats above the strip's bars";
        // The counter tells the score of the slice it names: this one's while it stays on it, nothing
        // once it has moved on to a slice with no solve.
        EXPECT_EQ(Earned(stars->counterRow), recorder->round().piece == k ? 0 : -1);
        ++k;
    }
}

TEST_F(RoundScoring, TheFinalViewShowsTheScorersTotalWithItsWord) {
    BuildScored();
    AcceptedOriginal(Phrase());
    const int count = int(recorder->round().pieces.size());
    // Good imitations of every slice but the last, which is left silent.
    for (int k = 0; k < count; ++k) {
        RecordSolveOf(k + 1 < count ? recorder->round().pieces[size_t(k)].samples : Silence(0.8f));
        SettleMenu();
    }
    EXPECT_FALSE(stars->totalGroup->activeInHierarchy());
    recorder->ShowFinalSolve();
    SettleMenu();
    ASSERT_EQ(recorder->round().step, 3);
    FinishScoring();

    const auto anchors = ImitationScore::ComputeRoundAnchors(recorder->round().pieces);
    std::vector<ImitationScore::SliceScore> direct;
    for (int k = 0; k < count; ++k)
        direct.push_back(
            ImitationScore::ScoreSolve(anchors, k, recorder->round().solves[size_t(k)]->GetAll()));
    const ImitationScore::RoundTotal want = ImitationScore::Total(anchors, direct);
    ASSERT_TRUE(score->total);
    EXPECT_FLOAT_EQ(score->total->score, want.score);
    EXPECT_EQ(score->total->stars, want.stars);
    EXPECT_EQ(score->total->scoredSlices, count);

    EXPECT_TRUE(stars->totalGroup->activeInHierarchy());
    EXPECT_EQ(Earned(stars->totalRow), want.stars);
    for (const auto& star : stars->totalRow.stars) EXPECT_EQ(star->fontSize, ScoreStars::kTotalStarSize);
    EXPECT_EQ(stars->totalTitle->text, "Your score");
    for (int w = 0; w < 3; ++w)
        EXPECT_EQ(stars->totalWords[size_t(w)]->activeInHierarchy(), w == ScoreStars::WordFor(want.stars));
    // The strips' rows and the counter's give way to the total.
    for (const auto& row : stars->stripRows) EXPECT_EQ(Earned(row), -1);
    EXPECT_EQ(Earned(stars->counterRow), -1);

    // A start over takes the total and every score away.
    menu->StartOver();
    SettleMenu();
    EXPECT_FALSE(stars->totalGroup->activeInHierarchy());
    EXPECT_TRUE(score->slices.empty());
    EXPECT_FALSE(score->total);
}

// On a busy machine the last solve's score may come only after the player has moved on: to the step that
// offers to put the pieces together, where the counter has gone and the camera has left the last strip for
// the finish marker, or on to the final view. Its stars must show all the same, there over the last strip
// (held inside the track band) and at the final view in the total.
TEST_F(RoundScoring, TheLastSolvesScoreShowsWhenItComesAfterTheRoundHasMovedOn) {
    struct Case {
        const char* movedOnTo;
        bool finalView;
    };
    const Case cases[] = {{"every piece done", false}, {"the final view", true}};
    BuildScored([this](RoundScore& s) { HoldLastSolve(s); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.movedOnTo);
        // Played backwards this phrase ends on "seven" with hardly a pause: with the camera on the finish
        // marker, too little of the last strip is in view for a row of its own.
        AcceptedOriginal(Concat({Silence(0.1f), Speech("seven"), Silence(0.6f), Speech("yellow"),
                                 Silence(0.6f), Speech("umbrellas")}));
        const int count = int(recorder->round().pieces.size());
        ASSERT_GE(count, 2);
        FinishScoring();
        lastSolveGate.Close();
        // Good imitations (each slice's own samples), and a short syllable for the last.
        for (int k = 0; k < count; ++k) {
            RecordSolveOf(k + 1 < count ? recorder->round().pieces[size_t(k)].samples
                                        : Concat({Speech("ta"), Silence(0.2f)}));
            SettleMenu();
        }
        ASSERT_EQ(recorder->round().step, 2);
        if (c.finalView) {
            recorder->ShowFinalSolve();
            SettleMenu();
            ASSERT_EQ(recorder->round().step, 3);
        }
        // Everything of the move is over, and still no score for the last solve.
        ASSERT_TRUE(RunUntil([&] { return !view.cameraController->cor_MoveTo.IsRunning(); }, 10.f));
        StepSeconds(1.f);
        const RoundScore::Slice& last = score->slices[size_t(count - 1)];
        ASSERT_TRUE(last.pending);
        EXPECT_FALSE(score->total);

        lastSolveGate.Open();
        FinishScoring();
        ASSERT_TRUE(last.scored);
        const ImitationScore::SliceScore want = Direct(count - 1);
        EXPECT_EQ(last.stars, want.stars);
        if (c.finalView) {
            ASSERT_TRUE(score->total);
            EXPECT_EQ(score->total->scoredSlices, count);
            EXPECT_TRUE(stars->totalGroup->activeInHierarchy());
            EXPECT_EQ(Earned(stars->totalRow), score->total->stars);
        } else {
            const ScoreStars::Row& row = stars->stripRows[size_t(count - 1)];
            EXPECT_EQ(Earned(row), want.silent ? 0 : want.stars) << "the last solve's stars never showed";
            // Whole inside the track band.
            glm::vec3 corners[4];
            row.root->GetComponent<RectTransform>()->GetWorldCorners(corners);
            const RectInt band = view.camera->pixelRect();
            EXPECT_GE(corners[0].x, float(band.x));
            EXPECT_LE(corners[2].x, float(band.x + band.width));
            EXPECT_GE(corners[0].y, float(band.y));
            EXPECT_LE(corners[2].y, float(band.y + band.height));
        }
        menu->StartOver();
        SettleMenu();
        ASSERT_EQ(recorder->round().step, 0);
    }
}

TEST_F(RoundScoring, TheWordsOfTheTotalFollowItsStars) {
    struct Case {
        int stars;
        int word;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 2}})
        EXPECT_EQ(ScoreStars::WordFor(c.stars), c.word) << c.stars;
}

TEST_F(RoundScoring, EveryTextComesInTheGamesLanguage) {
    struct Case {
        SystemLanguage language;
        const char* tip;
        const char* title;
        const char* words[3];
    };
    const Case cases[] = {
        {SystemLanguage::English, "try again", "Your score", {"try again", "good", "great"}},
        {SystemLanguage::Russian, "ещё разок", "Ваш результат", {"ещё разок", "хорошо", "отлично"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Locale::SetOverride(c.language);
        rt.Load([&](Scene& s) {
            ScoreStarsSetup setup;
            setup.canvas = s.CreateObject("Canvas")->AddComponent<Canvas>();
            setup.counterText = s.CreateObject("SegmentID", setup.canvas->gameObject())->AddComponent<Text>();
            stars = BuildScoreStars(s, setup);
        });
        Step();
        EXPECT_EQ(stars->totalTitle->text, c.title);
        for (int w = 0; w < 3; ++w)
            EXPECT_EQ(stars->totalWords[size_t(w)]->GetComponent<Text>()->text, c.words[w]);
        ASSERT_TRUE(stars->counterRow.tip);
        EXPECT_EQ(stars->counterRow.tip->GetComponent<Text>()->text, c.tip);
        rt.scene().Teardown();
    }
}

TEST_F(RoundScoring, StartingOverWhileTheHelperWorksDeliversNothingOfTheOldRound) {
    BuildScored([this](RoundScore& s) { HoldAnchors(s); });
    AcceptedOriginal(Phrase());
    const uint64_t first = score->generation();
    // The first round's anchors are held on the helper (once it has taken them up: a start-over before
    // that would drop them unstarted); its solve waits behind them.
    ASSERT_TRUE(WaitForAnchorCalls(1));
    RecordSolveOf(recorder->round().pieces[0].samples);
    Step();
    EXPECT_TRUE(score->scoring());
    EXPECT_FALSE(score->anchorsReady());
    EXPECT_TRUE(score->slices[0].pending);

    menu->StartOver();
    SettleMenu();
    ASSERT_EQ(recorder->round().step, 0);
    EXPECT_TRUE(score->slices.empty());
    EXPECT_FALSE(score->scoring());
    EXPECT_GT(score->generation(), first);

    AcceptedOriginal(OtherPhrase());
    const size_t count = recorder->round().pieces.size();
    Step();
    // Only now does the first round's computation end (the second round's is held in turn): what the
    // first one returns is thrown away, and its solve is never scored.
    Release(0);
    ASSERT_TRUE(WaitForAnchorCalls(2));
    Step(3);
    EXPECT_FALSE(score->anchorsReady()) << "the first round's anchors were taken";
    ASSERT_EQ(score->slices.size(), count);
    for (size_t k = 0; k < count; ++k) EXPECT_FALSE(score->slices[k].scored || score->slices[k].pending) << k;

    Release(1);
    FinishScoring();
    ASSERT_TRUE(score->anchorsReady());
    const auto want = ImitationScore::ComputeRoundAnchors(recorder->round().pieces);
    EXPECT_EQ(score->anchors()->anchors, want.anchors);
    for (size_t k = 0; k < count; ++k) {
        EXPECT_FALSE(score->slices[k].scored) << k;
        EXPECT_EQ(Earned(stars->stripRows[k]), -1) << k;
    }
    EXPECT_EQ(Earned(stars->counterRow), -1);
    EXPECT_EQ(anchorCalls.load(), 2);

    // The new round scores its own solves.
    RecordSolveOf(recorder->round().pieces[0].samples);
    FinishScoring();
    ASSERT_TRUE(score->slices[0].scored);
    EXPECT_FLOAT_EQ(score->slices[0].score, Direct(0).score);
}

// The anchors' job reads each slice where its clip holds it: a copy of every slice for the job was a
// second buffer of the round's length at the moment the round's memory peaks.
TEST_F(RoundScoring, TheAnchorsReadTheSlicesInTheirClipsWithoutACopy) {
    std::mutex seenMutex;
    std::vector<std::span<const float>> seen;
    BuildScored([&](RoundScore& s) {
        s.computeAnchors = [&](std::span<const std::span<const float>> slices) {
            {
                std::lock_guard lock(seenMutex);
                seen.assign(slices.begin(), slices.end());
            }
            return ImitationScore::ComputeRoundAnchors(slices);
        };
    });
    AcceptedOriginal(Phrase());
    FinishScoring();
    ASSERT_TRUE(score->anchorsReady());
    const auto& pieces = recorder->round().pieces;
    ASSERT_GE(pieces.size(), 2u);
    std::lock_guard lock(seenMutex);
    ASSERT_EQ(seen.size(), pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        ASSERT_TRUE(pieces[i].clip);
        EXPECT_EQ(seen[i].data(), pieces[i].clip->View().data()) << "slice " << i << " was copied";
        EXPECT_TRUE(
            std::equal(seen[i].begin(), seen[i].end(), pieces[i].samples.begin(), pieces[i].samples.end()))
            << "slice " << i;
    }
}

TEST_F(RoundScoring, TheSceneCanGoWhileTheHelperComputes) {
    std::atomic<bool> started{false};
    BuildScored([&](RoundScore& s) {
        s.computeAnchors = [&started](std::span<const std::span<const float>> slices) {
            started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            return ImitationScore::ComputeRoundAnchors(slices);
        };
    });
    AcceptedOriginal(Phrase());
    Step();
    EXPECT_TRUE(score->scoring());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!started.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    ASSERT_TRUE(started.load());
    // Torn down mid-computation: the helper is joined, nothing is taken, nothing leaks (ASan, TSan).
    rt.scene().Teardown();
}

}  // namespace

// A scorer that fails (out of memory, say) costs the score of what it was scoring, not the round: the
// helper goes on with the next work. The browser build depends on this as much as the desktop's.
TEST_F(RoundScoring, AFailingScorerLeavesItsSolveUnscoredAndTheHelperGoesOn) {
    struct Case {
        const char* name;
        bool anchorsThrow;
    };
    for (const Case c : {Case{"a solve's score", false}, Case{"the round's anchors", true}}) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        BuildScored([&](RoundScore& s) {
            if (c.anchorsThrow)
                s.computeAnchors =
                    [](std::span<const std::span<const float>>) -> ImitationScore::RoundAnchors {
                    throw std::runtime_error("no memory for the anchors");
                };
            s.scoreSolve = [](const ImitationScore::RoundAnchors& anchors, int index,
                              std::span<const float> solve) {
                if (index == 0) throw std::bad_alloc();
                return ImitationScore::ScoreSolve(anchors, index, solve);
            };
        });
        AcceptedOriginal(Phrase());
        ASSERT_GE(recorder->round().pieces.size(), 2u);
        for (int k = 0; k < 2; ++k) {
            RecordSolveOf(recorder->round().pieces[size_t(k)].samples);
            SettleMenu();
        }
        FinishScoring();
        ASSERT_GE(score->slices.size(), 2u);
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            EXPECT_FALSE(score->slices[size_t(k)].pending);
            EXPECT_EQ(score->slices[size_t(k)].scored, !c.anchorsThrow && k == 1);
        }
        EXPECT_EQ(log.Contains(LogLevel::Warning, "anchors could not be computed"), c.anchorsThrow);
        rt.scene().Teardown();
    }
}
