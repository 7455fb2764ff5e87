// The track view on the real renderer (SDL's offscreen driver, Mesa's software GL) at 540 x 960: the
// step-1 view and the final view, saved as PNG files under the build tree's screenshots/ folder and checked
// by properties (where the strips are, which colours, what is brighter), and the segment line's dashes.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "DisplayFixture.h"
#include "display/SegmentLine.h"
#include "platform/sdl/Window.h"
#include "support/OffscreenWindow.h"

namespace {

constexpr int kWidth = 540, kHeight = 960;
constexpr int kUiLayer = 5;
const glm::vec4 kSky{0x14 / 255.f, 0x1C / 255.f, 0x40 / 255.f, 1.f};

class TrackScreenshot : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        opened_ = testenv::OpenOffscreenWindow("Talomir test", kWidth, kHeight, false).opened;
    }
    static void TearDownTestSuite() { testenv::CloseOffscreenWindow(); }

    void SetUp() override {
        ASSERT_TRUE(opened_) << "no GL context under the offscreen driver";
        Settings::SetStartupValues();
        scene_.Load([this](Scene& s) {
            // The sky behind everything, then the band, then an overlay camera for the segment line in
            // pixels (origin at the screen's centre).
            auto* sky = s.CreateObject("Sky")->AddComponent<Camera>();
            sky->depth = -1;
            sky->cullingMask = 0;
            sky->backgroundColor = kSky;
            view = TrackView::Build(s);
            view.camera->cullingMask = ~(1u << kUiLayer);
            auto* ui = s.CreateObject("Overlay")->AddComponent<Camera>();
            ui->orthographic = true;
            ui->orthographicSize = kHeight / 2.f;
            ui->clearFlags = CameraClearFlags::DepthOnly;
            ui->cullingMask = 1u << kUiLayer;
            ui->depth = 1;
            ui->transform()->localPosition = {0, 0, -10};
            lineMaterial = SegmentLine::CreateMaterial();
            auto* line = MeshRenderer::CreateQuad(s, "SegmentLine", nullptr, lineMaterial);
            line->layer = kUiLayer;
            line->transform()->localPosition = {0, -150, 0};
            line->transform()->localScale = {360, 14, 1};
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

    void Run(float seconds) {
        for (float t = 0; t < seconds; t += 0.1f) scene_.Frame(0.1f);
    }
    void Save(const std::string& name) { testenv::SaveScreenshot(*frame_, name); }
    Spectre& track() { return *view.spectre; }

    // The screen pixel of a track point, and its colour in the last frame.
    glm::ivec2 Px(glm::vec3 world) const {
        const glm::vec3 p = view.camera->WorldToScreenPoint(world);
        return {int(p.x), int(p.y)};
    }
    glm::vec4 At(glm::ivec2 p) const { return frame_->GetPixel(p.x, p.y); }
    glm::vec4 At(glm::vec3 world) const { return At(Px(world)); }
    // The mean colour along the strip's middle line between two x of the track.
    // Along the line at height y (a strip's middle line).
    glm::vec4 MeanAlong(float x0, float x1, float z, float y = 0.f) const {
        glm::vec4 sum(0.f);
        int n = 0;
        for (float x = x0; x <= x1; x += (x1 - x0) / 40.f, ++n) sum += At(glm::vec3(x, y, z));
        return sum / float(n);
    }

    // The original of a 6-second phrase cut into three slices, processed as the recorder leaves it.
    void ProcessOriginal() {
        auto original = std::make_shared<Spectre::Segment>(true);
        original->SetName("SpectreOriginal");
        original->SetActive(true);
        track().segmentOriginal = track().segmentCurrent = original;
        const auto phrase = Phrase(6.f);
        original->Recalculate(phrase);
        RecordingFeed& feed = track().recordingFeed;
        const int length = int(phrase.size());
        feed.originalLength = [length] { return length; };
        std::vector<TrimInfo> slices(3);
        const int cuts[] = {0, 33075, 99225, 132300};
        for (int k = 0; k < 3; ++k) {
            slices[size_t(k)].sliceFrom = cuts[k];
            slices[size_t(k)].sliceTo = cuts[k + 1];
        }
        track().CreateSolveSegments(3);
        track().CreateAndFillOriginalSegmentsData(slices);
    }
    // The current slice becomes k, as the recorder's SetSegment does it.
    void SetSegment(int k, int solved) {
        track().ConnectRemainingSegments();
        const auto& point = track().list_OriginalSegmentsData[size_t(k)];
        track().segmentCurrent = track().list_SolveSegments[size_t(k)];
        view.cameraController->MoveToSegmentID(k);
        // The original is 2 units wide from x = 0: the fractions of its width are x / 2.
        track().segmentOriginal->SetSliceParams(point.pointLeft / 2.f, point.pointRight / 2.f);
        track().UpdateSegmentPositions();
        SegmentLine::Set(*lineMaterial, 3, k, solved);
    }
    // A solve of slice k recorded: shown, cleared, switched to the front, recalculated, switched back.
    void RecordSolve(int k, float seconds) {
        track().StopUpdateAndSetSegmentPositionsImmediate();
        Spectre::Segment& solve = *track().list_SolveSegments[size_t(k)];
        solve.SetActive(true);
        solve.Clear();
        track().SwitchSpectres(false);
        Run(0.5f);
        solve.Recalculate(Phrase(seconds));
        track().SwitchSpectres(true);
        Run(0.5f);
    }

    static inline bool opened_ = false;
    Scene scene_;
    TrackView view;
    std::shared_ptr<Material> lineMaterial;
    std::shared_ptr<Texture2D> frame_;
};

bool Near(glm::vec4 a, glm::vec4 b, float tolerance = 4.f / 255.f) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

}  // namespace

TEST_F(TrackScreenshot, StepOneShowsTheOriginalWithTheCurrentSliceLitAndItsGlowBehind) {
    ProcessOriginal();
    SetSegment(0, 0);
    Run(1.5f);
    Save("track_step1.png");

    // The camera stands at the slice's centre.
    EXPECT_NEAR(view.cameraTarget->transform()->position().x, 0.25f, 1e-4f);
    const float z = track().segmentOriginal->Position().z;
    // While the pieces are imitated the original runs in the lower lane.
    const float y0 = track().segmentOriginal->Position().y;
    EXPECT_NEAR(y0, -Spectre::kLaneY, 1e-6f);
    // Along its middle line the slice (x 0..0.5) is the cyan strip at full strength, the rest of the
    // strip at about a third of it over the sky.
    const glm::vec4 lit = MeanAlong(0.02f, 0.48f, z, y0), dim = MeanAlong(0.52f, 1.2f, z, y0);
    EXPECT_GT(lit.b, 0.6f);
    EXPECT_GT(lit.g, 0.5f);
    EXPECT_LT(lit.r, 0.5f * lit.b);
    EXPECT_LT(dim.b - kSky.b, 0.6f * (lit.b - kSky.b));
    EXPECT_GT(dim.b, kSky.b + 0.05f);
    // The soft glow behind the crisp bars: turning it off darkens the band around the lit slice clearly.
    auto glowOver = [&](float x0, float x1) {
        // Over the middle of the strip's height (its lane's), as a mean over the points.
        const float half = 0.24f * track().segmentOriginal->Height();
        float sum = 0;
        int n = 0;
        for (float x = x0; x < x1; x += 0.01f)
            for (float y = -half; y <= half; y += half / 12.f, ++n) sum += At(glm::vec3(x, y0 + y, z)).b;
        return sum / float(n);
    };
    const float withLit = glowOver(0.02f, 0.48f), withDim = glowOver(0.52f, 0.98f);
    Material& glow = *track().segmentOriginal->materialBack;
    glow.SetFloat("_MainAlpha", 0.f);
    scene_.Frame(0.1f);
    const float gainLit = withLit - glowOver(0.02f, 0.48f), gainDim = withDim - glowOver(0.52f, 0.98f);
    glow.SetFloat("_MainAlpha", 1.f);
    scene_.Frame(0.1f);
    EXPECT_GT(gainLit, 0.03f);  // at least 0.03 of blue on average over the slice's area
    EXPECT_GT(gainDim, 0.f);
    // Left of the strip's start there is only sky.
    EXPECT_TRUE(Near(At(glm::vec3(-0.05f, 0, z)), kSky)) << "left of x = 0";
    // The band ends at half the screen's height.
    EXPECT_TRUE(Near(frame_->GetPixel(kWidth / 2, kHeight / 2 - 4), kSky));

    // While the slice plays, the playback marker is a white line within the slice, half-way at 0.5.
    track().segmentOriginal->SliderPosition(0.5f);
    scene_.Frame(0.1f);
    // On the original's middle line: the marker is as tall as the bar it passes.
    const float laneY = -Spectre::kLaneY;
    const glm::ivec2 m = Px({0.25f, laneY, z});
    float whitest = 0;
    for (int dx = -3; dx <= 3; ++dx) whitest = std::max(whitest, At(m + glm::ivec2(dx, 0)).r);
    EXPECT_GT(whitest, 0.95f);
    EXPECT_LT(At(Px({0.75f, laneY, z})).r, 0.5f) << "no marker outside the slice";
    track().segmentOriginal->SliderPosition(0.f);
    scene_.Frame(0.1f);

    // The segment line: dash 0 current (white), dashes 1 and 2 still to do (white at 30 %).
    const int y = kHeight / 2 - 150;
    const glm::vec4 current = frame_->GetPixel(kWidth / 2 - 120, y),
                    todo = frame_->GetPixel(kWidth / 2 + 120, y), gap = frame_->GetPixel(kWidth / 2 + 60, y);
    EXPECT_TRUE(Near(current, {1, 1, 1, 1})) << "current dash";
    EXPECT_TRUE(Near(todo, kSky * 0.7f + glm::vec4(0.3f), 6.f / 255.f)) << "dash to do";
    EXPECT_TRUE(Near(gap, kSky)) << "between dashes";
}

TEST_F(TrackScreenshot, SegmentLineLightsTheCurrentDashPinksTheSolvedOnesAndOutOfRangeLightsNone) {
    const int y = kHeight / 2 - 150;
    const struct {
        int id, solved;
        glm::vec4 dash[3];
    } cases[] = {
        {-1,
         0,
         {kSky * 0.7f + glm::vec4(0.3f), kSky * 0.7f + glm::vec4(0.3f), kSky * 0.7f + glm::vec4(0.3f)}},
        {3,
         3,
         {{1, 0x4F / 255.f, 0xA3 / 255.f, 1},
          {1, 0x4F / 255.f, 0xA3 / 255.f, 1},
          {1, 0x4F / 255.f, 0xA3 / 255.f, 1}}},
        {0, 2, {{1, 1, 1, 1}, {1, 0x4F / 255.f, 0xA3 / 255.f, 1}, kSky * 0.7f + glm::vec4(0.3f)}},
    };
    for (const auto& c : cases) {
        SegmentLine::Set(*lineMaterial, 3, c.id, c.solved);
        scene_.Frame(0.1f);
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(Near(frame_->GetPixel(kWidth / 2 + (k - 1) * 120, y), c.dash[k], 6.f / 255.f))
                << "id " << c.id << " dash " << k;
    }
}

TEST_F(TrackScreenshot, TheFinishMarkerGlowsAtStepTwoAndTheFinalViewShowsBothStripsFromZero) {
    ProcessOriginal();
    SetSegment(0, 0);
    for (int k = 0; k < 3; ++k) {
        RecordSolve(k, k == 1 ? 3.f : 1.5f);
        if (k < 2) SetSegment(k + 1, k + 1);
    }
    // Step 2: every dash pink, the camera glides to the finish marker, which fades in as a gold ring past
    // the strip's end.
    SegmentLine::Set(*lineMaterial, 3, 3, 3);
    view.cameraController->MoveToCheckFinish();
    view.checkFinish->Show(0.5f);
    Run(1.3f);
    Save("track_step2.png");
    const glm::vec3 marker = view.checkFinish->transform()->position();
    EXPECT_NEAR(marker.x, 3.f, 1e-5f);
    const glm::vec4 ring = At(marker + glm::vec3(0.1575f, 0, 0));
    EXPECT_GT(ring.r, 0.85f);
    EXPECT_GT(ring.g, 0.65f);
    EXPECT_LT(ring.b, 0.6f);
    // The final view, as the recorder's ShowFinalSolve lays it out.
    const auto final = LayOutFinalView(view, Phrase(5.f));
    const Spectre::Segment& original = *track().segmentOriginal;
    view.checkFinish->Hide();
    Run(1.5f);
    Save("track_final.png");

    EXPECT_NEAR(final->PositionX() - final->Width() / 2, 0.f, 1e-5f);
    EXPECT_NEAR(original.PositionX() - original.Width() / 2, 0.f, 1e-5f);
    EXPECT_FALSE(view.checkFinish->gameObject()->activeSelf());
    // The final solve in front, pink and lit, from x = 0 on; sky just left of it.
    const glm::vec4 front = MeanAlong(0.05f, 0.9f, -0.1f);
    EXPECT_GT(front.r, 0.6f);
    EXPECT_GT(front.r, front.g + 0.2f);
    EXPECT_TRUE(Near(At(glm::vec3(-0.05f, 0, -0.1f)), kSky)) << "left of x = 0";
    EXPECT_FALSE(Near(At(glm::vec3(0.03f, 0, -0.1f)), kSky)) << "right of x = 0";
    // The original shows behind it, dimmed cyan, where the solve's bar is thinner than its own.
    int cyan = 0;
    for (float x = 0.02f; x < 1.f; x += 0.01f)
        for (float y = 0.05f; y < 0.6f; y += 0.025f) {
            const glm::vec4 c = At(glm::vec3(x, y, 0.1f));
            if (c.b > c.r + 0.05f && c.g > kSky.g + 0.05f) ++cyan;
        }
    EXPECT_GT(cyan, 20);
}

namespace {

// The strip is drawn only as high as its loudest column reaches (and its halo around it); a column
// louder than every one before, written and sent as the live drawing does, shows whole in the next frame.
TEST_F(TrackScreenshot, AColumnLouderThanAnyBeforeShowsWholeInTheNextFrame) {
    auto strip = std::make_shared<Spectre::Segment>(true);
    strip->SetName("SpectreOriginal");
    strip->SetActive(true);
    track().segmentOriginal = track().segmentCurrent = strip;
    strip->Recalculate(std::vector<float>(size_t(6 * Settings::sampleRate), 0.05f));
    // Without its halo (which reaches farther than the quiet bars), so only the bars' own height counts.
    strip->goBack->SetActive(false);
    view.cameraController->MoveToPoint(1.f);
    Run(1.2f);
    const int columns = strip->texMain->width();
    const int loud = columns / 2;
    // Half-way up the upper half of the strip (1.25 units high from its middle line), over that column.
    const float x =
        strip->PositionX() - strip->Width() / 2.f + strip->Width() * (float(loud) + 0.5f) / float(columns);
    const glm::vec3 high{x, 0.5f, strip->Position().z};
    const glm::vec4 before = At(high);
    EXPECT_LT(before.g, 0.5f) << "nothing of the quiet strip up there";
    for (Texture2D* t : {strip->texMain.get(), strip->texBack.get()}) {
        t->SetPixel(loud, 0, glm::vec4(1.f));
        t->Apply(false);
    }
    scene_.Frame(0.1f);
    Save("track_loud_column.png");
    const glm::vec4 after = At(high);
    EXPECT_GT(after.g, 0.6f) << "the loud column's bar reaches up there";
    EXPECT_GT(after.b, 0.7f);
}

}  // namespace
