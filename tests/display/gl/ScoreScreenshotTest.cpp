// The score on the real renderer (SDL's offscreen driver, Mesa's software GL, DejaVu Sans through
// SDL2_ttf) at 540 x 960: step 1 with the stars over a solved strip and beside the segment counter, and
// the final view with the total. Saved as PNG files under the build tree's screenshots/ folder and checked
// by properties (gold where a star is earned, faint white where not, the word drawn under the total).
#include <SDL.h>
#include <gtest/gtest.h>

#include "DisplayFixture.h"
#include "platform/sdl/Window.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "recording/RoundScore.h"
#include "support/OffscreenWindow.h"
#include "ui/ScoreStars.h"

namespace {

constexpr int kWidth = 540, kHeight = 960;
const glm::vec4 kSky{0x14 / 255.f, 0x1C / 255.f, 0x40 / 255.f, 1.f};

class ScoreScreenshot : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const auto window = testenv::OpenOffscreenWindow("Talomir test", kWidth, kHeight, true);
        opened_ = window.opened;
        fontOk_ = window.text;
    }
    static void TearDownTestSuite() { testenv::CloseOffscreenWindow(); }

    void SetUp() override {
        ASSERT_TRUE(opened_) << "no GL context under the offscreen driver";
        ASSERT_TRUE(fontOk_) << "DejaVu Sans could not be opened";
        Settings::SetStartupValues();
        Canvas::SetScreenSize({0, 0});
        Canvas::SetRenderBackend(nullptr);
        scene_.Load([this](Scene& s) {
            auto* sky = s.CreateObject("Sky")->AddComponent<Camera>();
            sky->depth = -1;
            sky->cullingMask = 0;
            sky->backgroundColor = kSky;
            view = TrackView::Build(s);
            GameObject* c = s.CreateObject("Canvas");
            canvas = c->AddComponent<Canvas>();
            // The rows over the strips hang on a layer of their own under the texts.
            GameObject* layer = s.CreateObject("ScoreLayer", c);
            layer->AddComponent<RectTransform>()->Fill();
            tip = Label(s, c, "Tip", {0, -80},
                        "Listen to the reversed piece ▶, then repeat it ● as closely as you can");
            counter = Label(s, c, "SegmentID", {0, -300}, "Piece 2/3");
            ScoreStarsSetup setup;
            setup.canvas = canvas;
            setup.trackCamera = view.camera;
            setup.spectre = view.spectre;
            setup.counterText = counter;
            setup.stripParent = layer;
            stars = BuildScoreStars(s, setup);
            score = stars->gameObject()->GetComponent<RoundScore>();
        });
        Window::AttachTo(scene_);
        scene_.slots.present.insert(scene_.slots.present.begin(),
                                    [this] { frame_ = ScreenCapture::CaptureAsTexture(); });
        scene_.Frame(0.1f);
    }
    void TearDown() override {
        scene_.Teardown();
        Settings::ResetToInitialValues();
    }

    static Text* Label(Scene& s, GameObject* parent, const std::string& name, glm::vec2 at,
                       const std::string& str) {
        GameObject* o = s.CreateObject(name, parent);
        o->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0.5f, 0.5f}, at, {900, 120});
        auto* t = o->AddComponent<Text>();
        t->text = str;
        t->fontSize = 44;
        t->alignment = TextAnchor::MiddleCenter;
        return t;
    }
    void Run(float seconds) {
        for (float t = 0; t < seconds; t += 0.1f) scene_.Frame(0.1f);
    }
    void Save(const std::string& name) { testenv::SaveScreenshot(*frame_, name); }
    Spectre& track() { return *view.spectre; }

    // A 4.5-s original in three slices, slice 0 solved, slice 1 current (as the recorder leaves it).
    void StepOne() {
        auto original = std::make_shared<Spectre::Segment>(true);
        original->SetName("SpectreOriginal");
        original->SetActive(true);
        track().segmentOriginal = original;
        const auto phrase = Phrase(4.5f);
        original->Recalculate(phrase);
        const int length = int(phrase.size());
        track().recordingFeed.originalLength = [length] { return length; };
        std::vector<TrimInfo> slices(3);
        const int cuts[] = {0, 33075, 66150, 99225};
        for (int k = 0; k < 3; ++k) {
            slices[size_t(k)].sliceFrom = cuts[k];
            slices[size_t(k)].sliceTo = cuts[k + 1];
        }
        track().CreateSolveSegments(3);
        track().CreateAndFillOriginalSegmentsData(slices);
        Spectre::Segment& solve = *track().list_SolveSegments[0];
        solve.SetActive(true);
        solve.Recalculate(Phrase(1.5f));
        track().ConnectRemainingSegments();
        track().segmentCurrent = track().list_SolveSegments[1];
        view.cameraController->MoveToSegmentID(1);
        const auto& point = track().list_OriginalSegmentsData[1];
        const float width = original->Width();
        original->SetSliceParams(point.pointLeft / width, point.pointRight / width);
        track().UpdateSegmentPositions();
        track().SwitchSpectres(true);
    }

    // Pixels of a text's rectangle that are the stars' gold, and that are lighter than the sky.
    struct Counts {
        int gold = 0, light = 0;
    };
    Counts In(const Text& text) const {
        glm::vec3 corners[4];
        const_cast<Text&>(text).rectTransform()->GetWorldCorners(corners);
        Counts c;
        for (int y = int(corners[0].y); y < int(corners[2].y); ++y)
            for (int x = int(corners[0].x); x < int(corners[2].x); ++x) {
                if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
                const glm::vec4 p = frame_->GetPixel(x, y);
                if (p.r > 0.9f && p.g > 0.72f && p.g < 0.9f && p.b < 0.45f) ++c.gold;
                if (p.r > kSky.r + 0.12f && p.g > kSky.g + 0.12f && p.b > kSky.b + 0.12f) ++c.light;
            }
        return c;
    }

    static inline bool opened_ = false;
    static inline bool fontOk_ = false;
    Scene scene_;
    TrackView view;
    Canvas* canvas = nullptr;
    Text* tip = nullptr;
    Text* counter = nullptr;
    ScoreStars* stars = nullptr;
    RoundScore* score = nullptr;
    std::shared_ptr<Texture2D> frame_;
};

TEST_F(ScoreScreenshot, StepOneShowsTheSolvesStarsOverItsStripAndBesideTheCounter) {
    StepOne();
    // Slice 0 scored two stars; the counter names slice 1, not solved yet, then slice 0.
    score->slices.assign(3, RoundScore::Slice{});
    score->slices[0].scored = true;
    score->slices[0].score = 31.f;
    score->slices[0].stars = 2;
    score->lastSolved = 0;
    score->currentSlice = 1;
    Run(1.5f);
    EXPECT_FALSE(stars->counterRow.root->activeInHierarchy()) << "slice 1 has no score to show";
    // Back at slice 0, the counter has its stars beside it.
    score->currentSlice = 0;
    Run(0.2f);
    Save("score_step1.png");

    for (const ScoreStars::Row* row : {&stars->stripRows[0], &stars->counterRow}) {
        ASSERT_TRUE(row->root->activeInHierarchy());
        for (int k = 0; k < 3; ++k) {
            const Counts c = In(*row->stars[size_t(k)]);
            SCOPED_TRACE(k);
            if (k < 2) {
                EXPECT_GT(c.gold, 25) << "an earned star is gold";
            } else {
                EXPECT_EQ(c.gold, 0) << "the third is not earned";
                EXPECT_GT(c.light, 0) << "but faintly there";
            }
        }
    }
    EXPECT_EQ(stars->stripRows[0].root->parent()->name, "ScoreLayer");
    // The strip's row lies in the track band, over slice 0's strip (left of the camera's centre).
    glm::vec3 corners[4];
    stars->stripRows[0].root->GetComponent<RectTransform>()->GetWorldCorners(corners);
    const RectInt band = view.camera->pixelRect();
    EXPECT_GE(corners[0].y, float(band.y));
    EXPECT_LE(corners[2].y, float(band.y + band.height));
    EXPECT_LT(corners[2].x, kWidth / 2.f);
    // The counter's row is right of its text and does not cover it.
    stars->counterRow.stars[0]->rectTransform()->GetWorldCorners(corners);
    EXPECT_GT(corners[0].x, kWidth / 2.f + counter->preferredWidth() * Canvas::scaleFactor() / 2.f);
    EXPECT_GT(In(*counter).light, 100) << "the counter's text is drawn";
}

// Three short imitations side by side, none good enough: their "try again" rows are wider than the
// strips, so only those with room show, none over another and none cut at the band's edge. The long counter
// beside its "try again" keeps within its rectangle, clear of the Next button.
TEST_F(ScoreScreenshot, RowsOverShortSolvesAndBesideALongCounterNeverCoverEachOtherOrTheButtons) {
    StepOne();
    for (auto& solve : track().list_SolveSegments) {
        solve->SetActive(true);
        solve->Recalculate(Phrase(0.4f));
    }
    track().segmentCurrent = track().list_SolveSegments[0];
    track().ConnectRemainingSegments();
    track().segmentCurrent = track().list_SolveSegments[2];
    view.cameraController->MoveToSegmentID(2);
    track().UpdateSegmentPositions();
    RectTransform* counterRt = counter->rectTransform();
    counterRt->SetSizeDelta({560.f, 60.f});
    counter->text = "Piece 12/16";
    score->slices.assign(3, RoundScore::Slice{});
    for (auto& slice : score->slices) {
        slice.scored = true;
        slice.score = 5.f;
        slice.stars = 0;
    }
    score->lastSolved = 2;
    score->currentSlice = 2;
    Run(1.5f);
    Save("score_short_solves.png");

    const RectInt band = view.camera->pixelRect();
    struct Span {
        float x0, x1;
    };
    std::vector<Span> spans;
    for (const auto& row : stars->stripRows) {
        if (!row.root->activeInHierarchy()) continue;
        ASSERT_TRUE(row.tip->activeInHierarchy());
        glm::vec3 corners[4];
        row.root->GetComponent<RectTransform>()->GetWorldCorners(corners);
        const float mid = (corners[0].x + corners[2].x) / 2.f;
        const float half = row.tip->GetComponent<Text>()->preferredWidth() * Canvas::scaleFactor() / 2.f;
        EXPECT_GE(mid - half, float(band.x) - 1.f) << "a row is cut at the band's left edge";
        EXPECT_LE(mid + half, float(band.x + band.width) + 1.f) << "a row is cut at the band's right edge";
        spans.push_back({mid - half, mid + half});
    }
    ASSERT_FALSE(spans.empty());
    EXPECT_TRUE(stars->stripRows[2].root->activeInHierarchy()) << "the solve just made keeps its row";
    for (size_t i = 0; i < spans.size(); ++i)
        for (size_t j = i + 1; j < spans.size(); ++j)
            EXPECT_TRUE(spans[i].x1 <= spans[j].x0 || spans[j].x1 <= spans[i].x0)
                << "rows " << i << " and " << j << " lie over one another";

    // The counter's "try again" ends inside the counter's 560-unit rectangle as the scene placed it.
    ASSERT_TRUE(stars->counterRow.tip->activeInHierarchy());
    glm::vec3 corners[4];
    stars->counterRow.root->GetComponent<RectTransform>()->GetWorldCorners(corners);
    const float tipRight =
        (corners[0].x + corners[2].x) / 2.f +
        stars->counterRow.tip->GetComponent<Text>()->preferredWidth() * Canvas::scaleFactor() / 2.f;
    EXPECT_LE(tipRight, kWidth / 2.f + 280.f * Canvas::scaleFactor() + 1.f);
    counter->rectTransform()->GetWorldCorners(corners);
    const float textLeft =
        (corners[0].x + corners[2].x) / 2.f - counter->preferredWidth() * Canvas::scaleFactor() / 2.f;
    EXPECT_GE(textLeft, kWidth / 2.f - 280.f * Canvas::scaleFactor() - 1.f);

    // Once the counter has no score beside it, it is back where the scene put it.
    score->slices[2].scored = false;
    score->lastSolved = -1;
    Run(0.2f);
    EXPECT_FALSE(stars->counterRow.root->activeInHierarchy());
    EXPECT_EQ(counterRt->anchoredPosition(), glm::vec2(0.f, -300.f));
}

TEST_F(ScoreScreenshot, TheFinalViewShowsTheTotalInLargeStarsWithItsWord) {
    StepOne();
    // The menu hides the counter's panel at the final view and shows its own tip.
    counter->gameObject()->SetActive(false);
    // The track as the recorder's ShowFinalSolve lays it out.
    LayOutFinalView(view, Phrase(4.5f));
    tip->text = "Listen to your phrase, turned the right way round";
    score->slices.assign(3, RoundScore::Slice{});
    score->finalView = true;
    ImitationScore::RoundTotal total;
    total.score = 38.f;
    total.stars = 2;
    total.scoredSlices = 3;
    score->total = total;
    Run(1.5f);
    Save("score_final.png");

    ASSERT_TRUE(stars->totalGroup->activeInHierarchy());
    glm::vec3 corners[4];
    for (int k = 0; k < 3; ++k) {
        const Counts c = In(*stars->totalRow.stars[size_t(k)]);
        SCOPED_TRACE(k);
        if (k < 2)
            EXPECT_GT(c.gold, 250) << "an earned star is gold, 96 units high";
        else
            EXPECT_EQ(c.gold, 0);
    }
    const Text& word = *stars->totalWords[1]->GetComponent<Text>();
    EXPECT_EQ(word.text, "good");
    EXPECT_GT(In(word).light, 50) << "the word is drawn under the stars";
    EXPECT_GT(In(*stars->totalTitle).light, 50) << "the title is drawn";
    for (const auto& row : stars->stripRows) EXPECT_FALSE(row.root->activeInHierarchy());
    // The total lies between the tip and the step's buttons (from y = -440 units down).
    stars->totalTitle->rectTransform()->GetWorldCorners(corners);
    glm::vec3 tipCorners[4];
    tip->rectTransform()->GetWorldCorners(tipCorners);
    EXPECT_LT(corners[2].y - 10.f, tipCorners[0].y + (tipCorners[2].y - tipCorners[0].y) / 2.f -
                                       tip->preferredHeight() * Canvas::scaleFactor() / 2.f);
    stars->totalWords[1]->GetComponent<RectTransform>()->GetWorldCorners(corners);
    EXPECT_GT(corners[0].y, kHeight / 2.f - 440.f * Canvas::scaleFactor());
}

}  // namespace

namespace {

// The final view as the game lays it out: the band over the upper half but the top tenth, "Your score" at
// its lower part. The playback line passes the middle of the result's strip (where the text is, below
// it); the bars there are quiet, lower than the text.
TEST_F(ScoreScreenshot, ThePlaybackLineNeverCrossesYourScore) {
    StepOne();
    view.camera->rect = {0.f, 0.5f, 1.f, 0.4f};
    counter->gameObject()->SetActive(false);
    tip->gameObject()->SetActive(false);
    auto quiet = Phrase(4.5f);
    for (float& v : quiet) v *= 0.5f;
    const auto final = LayOutFinalView(view, quiet);
    stars->totalGroup->GetComponent<RectTransform>()->SetAnchoredPosition({0.f, 130.f});
    score->slices.assign(3, RoundScore::Slice{});
    score->finalView = true;
    score->total = ImitationScore::RoundTotal{};
    view.cameraController->MoveToPoint(final->Width() / 2.f);
    final->SliderPosition(0.5f);
    Run(1.5f);
    ASSERT_TRUE(stars->totalTitle->gameObject()->activeInHierarchy());
    // The text itself is light too: it is made clear for the count, its rectangle stays where it is.
    glm::vec3 corners[4];
    stars->totalTitle->rectTransform()->GetWorldCorners(corners);
    stars->totalTitle->color = glm::vec4(0.f);
    Run(0.1f);
    Save("final_playback_line.png");
    auto whiteIn = [&](float y0, float y1) {
        int n = 0;
        for (int y = std::max(int(y0), 0); y < std::min(int(y1), kHeight); ++y)
            for (int x = std::max(int(corners[0].x), 0); x < std::min(int(corners[2].x), kWidth); ++x) {
                const glm::vec4 p = frame_->GetPixel(x, y);
                if (p.r > 0.8f && p.g > 0.8f && p.b > 0.8f) ++n;
            }
        return n;
    };
    const float stripMiddle = kHeight * 0.7f;
    EXPECT_GT(whiteIn(stripMiddle - 10.f, stripMiddle + 10.f), 0) << "the line is drawn over the bars";
    EXPECT_EQ(whiteIn(corners[0].y, corners[2].y), 0) << "the line runs across the title";
}

}  // namespace
