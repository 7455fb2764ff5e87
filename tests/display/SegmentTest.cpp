// One strip of the track view: its two quads, level textures, material copies, recalculation from a
// recording, placement and reset.
#include <cmath>

#include "DisplayFixture.h"
#include "platform/HeadlessRenderer.h"

namespace {

// The texture is one row of single bytes, so the column is the byte's index. As an int, a mismatch
// prints as a number, not as a character.
int Byte(const Texture2D& texture, int column) {
    return texture.data()[size_t(column)];
}

class SegmentTest : public DisplayTest {};

}  // namespace

TEST_F(SegmentTest, ANewStripIsAHiddenPairOfQuadsWithItsOwnMaterialCopies) {
    Spectre::Segment s(true);
    ASSERT_TRUE(s.goMain && s.goBack);
    EXPECT_EQ(s.id, -1);
    EXPECT_TRUE(s.isOrig);
    // The glow is a child of the main quad, so it moves and stretches with it, and its scale and
    // offset are relative: twice 2.5 makes it 5 units high, and it lies slightly behind, away from
    // the viewer.
    EXPECT_EQ(s.goBack->parent(), s.goMain.get());
    EXPECT_EQ(s.goBack->name, "Glow");
    EXPECT_EQ(s.goBack->transform()->localScale, glm::vec3(1, 2, 1));
    EXPECT_EQ(s.goBack->transform()->localPosition, glm::vec3(0, 0, 0.04f));
    // 20 units stand for the full 60 s capture. With the centre at 10, the left edge is at x = 0.
    EXPECT_EQ(s.goMain->transform()->localScale, glm::vec3(20, 2.5f, 1));
    EXPECT_EQ(s.Position(), glm::vec3(10, 0, 0));
    EXPECT_FALSE(s.goMain->activeSelf());
    EXPECT_FALSE(s.activeSelf);

    // Level textures: 512 x 1 R8, cleared; crisp in front, bilinear in the glow.
    ASSERT_TRUE(s.texMain && s.texBack);
    EXPECT_EQ(s.texMain->width(), 512);
    EXPECT_EQ(s.texMain->height(), 1);
    EXPECT_EQ(s.texMain->format(), TextureFormat::R8);
    EXPECT_EQ(s.texMain->filterMode, FilterMode::Point);
    EXPECT_EQ(s.texBack->filterMode, FilterMode::Bilinear);
    EXPECT_EQ(s.texMain->wrapMode, WrapMode::Clamp);
    EXPECT_NE(s.texMain, s.texBack);

    // The original's templates are copied, never used; values written into the copies stay there.
    EXPECT_NE(s.materialMain, track().mat_Game_SamplesGraph_Original);
    EXPECT_EQ(s.materialMain->shader, track().mat_Game_SamplesGraph_Original->shader);
    EXPECT_EQ(s.materialBack->shader, track().mat_SamplesGraph_Original_Back->shader);
    EXPECT_EQ(s.rendererMain->material, s.materialMain);
    EXPECT_EQ(s.rendererBack->material, s.materialBack);
    EXPECT_EQ(s.materialMain->GetTexture("_MainTex"), s.texMain);
    EXPECT_EQ(s.materialBack->GetTexture("_MainTex"), s.texBack);
    // The start values make the slice range cover the whole strip and leave the playback marker at
    // 0 and transparent.
    for (Material* m : {s.materialMain.get(), s.materialBack.get()}) {
        EXPECT_EQ(m->GetFloat("_SegmentStart"), 0.f);
        EXPECT_EQ(m->GetFloat("_SegmentEnd"), 1.f);
        EXPECT_EQ(m->GetFloat("_PlaybackValue"), 0.f);
        EXPECT_EQ(m->GetFloat("_SliderAlpha"), 0.f);
    }
    s.SetSliceParams(0.25f, 0.5f);
    EXPECT_EQ(track().mat_Game_SamplesGraph_Original->GetFloat("_SegmentStart"), 0.f);
    EXPECT_EQ(s.materialBack->GetFloat("_SegmentStart"), 0.25f);
    EXPECT_EQ(s.materialBack->GetFloat("_SegmentEnd"), 0.5f);

    // A solve copies the solve templates.
    Spectre::Segment solve(false);
    EXPECT_EQ(solve.materialMain->color(), track().mat_SamplesGraph_Solve->color());
    EXPECT_EQ(solve.materialBack->color(), track().mat_SamplesGraph_Solve_Back->color());

    s.SetName("SpectreOriginal");
    EXPECT_EQ(s.goMain->name, "SpectreOriginal");
    // SetName also sets the strip's own activeSelf flag, which was false after construction; the
    // quads themselves are checked only after SetActive.
    EXPECT_TRUE(s.activeSelf);
    s.SetActive(true);
    EXPECT_TRUE(s.goMain->activeSelf() && s.goBack->activeSelf());
    s.SetActive(false);
    EXPECT_FALSE(s.goMain->activeSelf() || s.goBack->activeSelf());
}

TEST_F(SegmentTest, PlaybackMarkerFadesInAtTheStartAndOutAtTheEnd) {
    Spectre::Segment s(false);
    const struct {
        // The expected alphas fit 1 - (2 * val - 1)^8, flat in the middle with steep ends: at 0.25
        // the base is -0.5, and its eighth power is 1 / 256.
        float val, alpha;
    } cases[] = {{0.f, 0.f}, {1.f, 0.f}, {0.5f, 1.f}, {0.25f, 1.f - 1.f / 256.f}, {0.75f, 1.f - 1.f / 256.f}};
    for (const auto& c : cases) {
        s.SliderPosition(c.val);
        for (Material* m : {s.materialMain.get(), s.materialBack.get()}) {
            EXPECT_FLOAT_EQ(m->GetFloat("_PlaybackValue"), c.val);
            EXPECT_NEAR(m->GetFloat("_SliderAlpha"), c.alpha, 1e-6f) << "val " << c.val;
        }
    }
}

TEST_F(SegmentTest, RecalculationSizesTheStripByTheRecordingsDuration) {
    // Columns are 512 * samples / full, rounded down: 100 000 samples give 38.7 and so 38. The
    // width keeps the fraction: 20 * 100 000 / 1 323 000 = 1.51 units.
    const int full = 60 * 22050;
    const struct {
        int samples, columns;
        float width;
    } cases[] = {
        {full, 512, 20.f},
        {full / 2, 256, 10.f},
        {full * 3 / 2, 768, 30.f},  // longer than the capture: nothing clamps it
        {100000, 38, 20.f * 100000.f / float(full)},
    };
    for (const auto& c : cases) {
        Spectre::Segment s(false);
        // A final solve isn't placed by its slice, so this keeps placement out of a test of sizes.
        s.isFinalSolve = true;
        s.Recalculate(std::vector<float>(size_t(c.samples), 0.25f));
        EXPECT_EQ(s.texMain->width(), c.columns) << c.samples;
        EXPECT_EQ(s.texBack->width(), c.columns) << c.samples;
        EXPECT_NEAR(s.Width(), c.width, 1e-4f) << c.samples;
        EXPECT_EQ(s.goMain->transform()->localScale.y, 2.5f);
        // 0.25 * 255 = 63.75, rounded to 64. Reading the last column shows that levels are written
        // right up to the strip's end.
        EXPECT_EQ(Byte(*s.texMain, c.columns - 1), 64) << c.samples;
        EXPECT_EQ(s.materialMain->GetTexture("_MainTex"), s.texMain);
        EXPECT_EQ(s.materialBack->GetTexture("_MainTex"), s.texBack);
    }
}

TEST_F(SegmentTest, ColumnsHoldTheAverageLevelOfTheirChunkAndTheRemainderIsNotDrawn) {
    // 100 000 samples: 38 columns of 2631 samples; the last 22 samples fall outside every column.
    std::vector<float> samples(100000, 0.f);
    // Alternating signs show that magnitudes are averaged: the plain mean of this column would be
    // almost 0.
    for (int i = 0; i < 2631; ++i) samples[size_t(2631 + i)] = (i % 2) ? -1.f : 1.f;  // full scale
    for (int i = 0; i < 2631; ++i) samples[size_t(2 * 2631 + i)] = 0.5f;
    // Were these 22 full-scale samples added to the last column, it would read about 22 / 2631 *
    // 255 = 2 instead of 0.
    for (int i = 38 * 2631; i < 100000; ++i) samples[size_t(i)] = 1.f;
    ASSERT_EQ(100000 - 38 * 2631, 22);
    Spectre::Segment s(false);
    s.Recalculate(samples);
    ASSERT_EQ(s.texMain->width(), 38);
    EXPECT_EQ(Byte(*s.texMain, 0), 0);
    EXPECT_EQ(Byte(*s.texMain, 1), 255);
    // 0.5 * 255 = 127.5, which rounds up.
    EXPECT_EQ(Byte(*s.texMain, 2), 128);
    EXPECT_EQ(Byte(*s.texMain, 37), 0);
    // The glow's copy holds the same bytes, filtered softly; neither has a mip chain.
    EXPECT_TRUE(std::equal(s.texMain->data().begin(), s.texMain->data().end(), s.texBack->data().begin()));
    EXPECT_EQ(s.texMain->filterMode, FilterMode::Point);
    EXPECT_EQ(s.texBack->filterMode, FilterMode::Bilinear);
    EXPECT_FALSE(s.texMain->hasMipChain() || s.texBack->hasMipChain());
}

TEST_F(SegmentTest, ARecordingShorterThanOneColumnGivesAnEmptyStripWithoutFailing) {
    Spectre::Segment s(false);
    LogCapture log;
    // 512 * 1000 / 1 323 000 is below 1, so there are 0 columns, and the samples per column can't
    // be found by dividing by them. An empty recording has to end the same way.
    s.Recalculate(std::vector<float>(1000, 1.f));
    s.Recalculate({});
    EXPECT_EQ(s.texMain->width(), 0);
    EXPECT_TRUE(s.texBack->empty());
    EXPECT_EQ(s.Width(), 0.f);
    rt.Step();
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(SegmentTest, RecalculationPlacesTheOriginalTheMarkerAndASolveButNotTheFinalSolve) {
    Spectre::Segment original(true);
    original.Recalculate(Constant(30.f, 0.1f));
    EXPECT_NEAR(original.PositionX(), 5.f, 1e-5f);
    EXPECT_NEAR(original.Position().z, 0.05f, 1e-6f);
    EXPECT_NEAR(original.PositionX() - original.Width() / 2, 0.f, 1e-5f);
    const glm::vec3 marker = view.checkFinish->transform()->position();
    EXPECT_NEAR(marker.x, 11.f, 1e-5f);
    EXPECT_EQ(marker.y, 0.f);
    EXPECT_EQ(marker.z, 0.f);

    // A solve starts where its slice starts on the original.
    track().CreateSolveSegments(2);
    track().list_OriginalSegmentsData = {{1.f, 3.f, 2.f}, {3.f, 4.f, 3.5f}};
    Spectre::Segment& solve = *track().list_SolveSegments[1];
    solve.MovePosition({7, 0.3f, -0.1f});
    solve.Recalculate(Constant(3.f, 0.1f));
    EXPECT_NEAR(solve.PositionX() - solve.Width() / 2, 3.f, 1e-5f);
    // In the imitations' lane, above the original's, with the lane's height.
    EXPECT_NEAR(solve.Position().y, Spectre::kLaneY, 1e-6f);
    EXPECT_NEAR(solve.Height(), Spectre::kLaneHeight, 1e-6f);
    EXPECT_NEAR(solve.Position().z, -0.1f, 1e-6f);

    Spectre::Segment final(false);
    final.isFinalSolve = true;
    final.id = 0;
    final.MovePosition({4, 0, 0.1f});
    final.Recalculate(Constant(12.f, 0.1f));
    EXPECT_EQ(final.Position(), glm::vec3(4, 0, 0.1f));
    EXPECT_NEAR(final.Width(), 4.f, 1e-5f);
}

// While the pieces are imitated, the original and the imitations run in two lanes (the imitation beside
// its piece, not behind it); before the pieces exist and at the final view, one strip fills the band.
TEST_F(SegmentTest, ThePiecesRunInTwoLanesUntilTheSolveRowIsCleared) {
    track().segmentOriginal = std::make_shared<Spectre::Segment>(true);
    Spectre::Segment& original = *track().segmentOriginal;
    original.Recalculate(Constant(30.f, 0.1f));
    EXPECT_EQ(original.Position().y, 0.f);
    EXPECT_EQ(original.Height(), Spectre::kStripHeight);

    track().CreateSolveSegments(2);
    track().list_OriginalSegmentsData = {{0.f, 1.f, 0.5f}, {1.f, 2.f, 1.5f}};
    EXPECT_TRUE(track().lanes());
    EXPECT_NEAR(original.Position().y, -Spectre::kLaneY, 1e-6f);
    EXPECT_NEAR(original.Position().z, 0.05f, 1e-6f) << "the lane moved the strip in depth";
    EXPECT_NEAR(original.Height(), Spectre::kLaneHeight, 1e-6f);
    // The original recorded again keeps its lane.
    original.Recalculate(Constant(30.f, 0.1f));
    EXPECT_NEAR(original.Position().y, -Spectre::kLaneY, 1e-6f);
    for (const auto& solve : track().list_SolveSegments) {
        solve->SetActive(true);
        solve->Clear();
        EXPECT_NEAR(solve->Position().y, Spectre::kLaneY, 1e-6f);
        EXPECT_NEAR(solve->Height(), Spectre::kLaneHeight, 1e-6f);
    }

    track().ClearSegments();
    EXPECT_FALSE(track().lanes());
    EXPECT_EQ(original.Position().y, 0.f);
    EXPECT_EQ(original.Height(), Spectre::kStripHeight);
    Spectre::Segment final(false);
    final.isFinalSolve = true;
    final.Recalculate(Constant(12.f, 0.1f));
    EXPECT_EQ(final.Height(), Spectre::kStripHeight);
}

TEST_F(SegmentTest, ClearPutsASolveBackToAnEmptyStripAfterThePreviousSolve) {
    track().CreateSolveSegments(3);
    track().list_OriginalSegmentsData = {{0.f, 1.f, 0.5f}, {1.f, 2.f, 1.5f}, {2.f, 3.f, 2.5f}};
    auto& row = track().list_SolveSegments;
    row[0]->Recalculate(Constant(3.f, 0.2f));
    row[1]->ConnectRight(*row[0]);

    for (int k : {0, 1}) {
        Spectre::Segment& s = *row[size_t(k)];
        s.SetActive(true);
        s.Recalculate(Constant(4.5f, 0.5f));
        s.SetSliceParams(0.2f, 0.4f);
        s.SliderPosition(0.5f);
        s.materialMain->SetFloat("_MainAlpha", 1.f);
        const auto oldMaterial = s.materialMain;
        s.Clear();
        // The first solve starts at x = 0; a later one right after the previous solve, at depth 0.
        const float expectedLeft = k == 0 ? 0.f : row[0]->PositionX() + row[0]->Width() / 2;
        EXPECT_NEAR(s.PositionX() - s.Width() / 2, expectedLeft, 1e-5f) << k;
        EXPECT_EQ(s.Width(), 20.f);
        EXPECT_EQ(s.Position().z, 0.f);
        EXPECT_EQ(s.texMain->width(), 512);
        EXPECT_EQ(Byte(*s.texMain, 0), 0);
        EXPECT_NE(s.materialMain, oldMaterial);
        // Fresh materials, at the strength of an imitation in its own lane.
        EXPECT_EQ(s.materialMain->GetFloat("_MainAlpha"), Spectre::kLaneSolveAlpha);
        EXPECT_EQ(s.materialMain->GetFloat("_SegmentStart"), 0.f);
        EXPECT_EQ(s.materialBack->GetFloat("_SliderAlpha"), 0.f);
        EXPECT_EQ(s.rendererMain->material, s.materialMain);
        EXPECT_EQ(s.materialBack->GetTexture("_MainTex"), s.texBack);
        // Visibility is the caller's.
        EXPECT_TRUE(s.goMain->activeSelf());
    }
}

TEST_F(SegmentTest, ConnectPlacesEdgeToEdgeKeepingHeightAndDepth) {
    Spectre::Segment a(false), b(false);
    a.Recalculate(Constant(6.f, 0.1f));  // 2 units
    b.Recalculate(Constant(3.f, 0.1f));  // 1 unit
    a.MovePosition({5, 0.5f, 0.1f});
    b.MovePosition({0, -0.5f, -0.1f});
    // Strip a spans 4 to 6 and b is 1 wide, so b's centre lands half a unit outside: 6.5 on the
    // right, 3.5 on the left.
    b.ConnectRight(a);
    EXPECT_NEAR(b.PositionX(), 6.5f, 1e-5f);
    EXPECT_EQ(b.Position().y, -0.5f);
    EXPECT_EQ(b.Position().z, -0.1f);
    b.ConnectLeft(a);
    EXPECT_NEAR(b.PositionX(), 3.5f, 1e-5f);
    // Given a number instead of a strip, the same rule applies to that x: ConnectRight puts b's
    // left edge at 2, ConnectLeft its right edge.
    b.ConnectRight(2.f);
    EXPECT_NEAR(b.PositionX(), 2.5f, 1e-5f);
    b.ConnectLeft(2.f);
    EXPECT_NEAR(b.PositionX(), 1.5f, 1e-5f);
}

TEST_F(SegmentTest, AverageVolumeCoversTheRunWithinTheBuffer) {
    const std::vector<float> samples = {0.5f, -0.5f, 1.f, -1.f, 0.25f};
    // A run past the end is cut short, but one whose end doesn't fit in an int gives 0: from 2, a
    // length of 10 is cut to the three samples left, while 3 + INT_MAX averages nothing.
    const struct {
        int start, length;
        float expected;
    } cases[] = {
        {0, 2, 0.5f},       // |x| averaged
        {2, 10, 0.75f},     // stops at the buffer's end: (1 + 1 + 0.25) / 3
        {0, 0, 0.f},        // nothing asked
        {0, -3, 0.f},       // a negative length
        {5, 1, 0.f},        // starts past the end
        {3, INT_MAX, 0.f},  // the end would overflow
        {4, 1, 0.25f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(Spectre::GetAverageVolume(samples, c.start, c.length), c.expected)
            << c.start << "+" << c.length;
}

// The strip draws its glow in its own draw: the glow quad draws nothing itself, and the strip's draw
// carries the glow's strength, colour, range, texture and placement as they are at that frame, whoever
// wrote them (the switch fades the glow's own material), and none while the glow quad is hidden.
TEST_F(SegmentTest, TheStripsOneDrawCarriesItsGlowAsTheGlowQuadHoldsIt) {
    Graphics::AttachTo(rt.scene());
    auto s = std::make_shared<Spectre::Segment>(true);
    s->SetName("SpectreOriginal");
    s->SetActive(true);
    s->Recalculate(std::vector<float>(size_t(Settings::sampleRate), 0.5f));
    s->SetSliceParams(0.25f, 0.5f);
    struct Case {
        const char* name;
        float glowStrength;
        bool glowShown;
        float want;
    };
    for (const Case& c :
         {Case{"full", 1.f, true, 1.f}, Case{"fading", 0.4f, true, 0.4f}, Case{"hidden", 1.f, false, 0.f}}) {
        s->materialBack->SetFloat("_MainAlpha", c.glowStrength);
        s->goBack->SetActive(c.glowShown);
        rt.Step();
        const auto* headless = HeadlessRenderer::Installed();
        ASSERT_NE(headless, nullptr);
        EXPECT_TRUE(headless->DrawsOf("Glow").empty()) << c.name;
        const auto draws = headless->DrawsOf("SpectreOriginal");
        ASSERT_EQ(draws.size(), 1u) << c.name;
        const Material& m = draws[0]->material;
        EXPECT_EQ(m.GetFloat("_GlowAlpha"), c.want) << c.name;
        if (!c.glowShown) continue;
        EXPECT_EQ(m.GetColor("_GlowColor"), s->materialBack->GetColor("_Color")) << c.name;
        EXPECT_EQ(m.GetFloat("_GlowSegmentStart"), 0.25f) << c.name;
        EXPECT_EQ(m.GetFloat("_GlowSegmentEnd"), 0.5f) << c.name;
        EXPECT_EQ(m.GetTexture("_GlowTex"), s->texBack) << c.name;
        EXPECT_EQ(m.GetVector("_GlowScale"), glm::vec4(1, 2, 1, 0)) << c.name;
        EXPECT_EQ(m.GetVector("_GlowPosition"), glm::vec4(0, 0, 0.04f, 0)) << c.name;
    }
    s->Destroy();
}

// The strip is drawn as pieces cut to the height their columns can reach: no piece may cut off a bar or
// its halo (a loud column at a piece's edge, at either end, beside its quiet neighbours), the pieces
// cover the strip's width without gaps, and a quiet stretch is drawn lower than the loudest column.
TEST_F(SegmentTest, EveryPieceOfTheStripReachesItsLoudestBarAndHalo) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, float>> loud;  // columns and their levels; the rest silent
    };
    const Case cases[] = {
        {"the first column", {{0, 1.f}}},
        {"the last column", {{511, 1.f}}},
        {"either side of an edge between pieces", {{31, 0.9f}, {32, 0.6f}, {96, 0.8f}}},
        {"a loud stretch beside a quiet one", {{200, 0.3f}, {201, 0.5f}, {202, 1.f}, {203, 0.5f}}},
        {"neighbouring pieces almost as loud", {{20, 0.5f}, {40, 0.45f}, {70, 0.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spectre::Segment s(true);
        s.SetActive(true);
        s.texMain->Fill({0, 0, 0, 0});
        s.texBack->Fill({0, 0, 0, 0});
        for (auto [column, level] : c.loud) {
            s.texMain->SetPixel(column, 0, {level, 0, 0, 0});
            s.texBack->SetPixel(column, 0, {level, 0, 0, 0});
        }
        s.texMain->Apply();
        s.texBack->Apply();
        rt.Step();
        const Mesh& mesh = *s.rendererMain->mesh;
        ASSERT_GT(mesh.vertices.size(), 4u);
        // The reach (strip's and glow quad's height from the middle line) over the strip's column at u.
        auto reachAt = [&](float u) {
            for (size_t v = 0; v + 3 < mesh.vertices.size(); v += 4)
                if (mesh.vertices[v].uv.x <= u && u <= mesh.vertices[v + 1].uv.x)
                    return glm::vec2(mesh.vertices[v].color);
            ADD_FAILURE() << "no piece at u = " << u;
            return glm::vec2(0.f);
        };
        for (int column = 0; column < 512; ++column) {
            const float u = (float(column) + 0.5f) / 512.f;
            const float level = s.texMain->GetPixel(column, 0).r;
            // The halo reads between two columns: the louder neighbour lights it too.
            float glow = level;
            for (int n : {column - 1, column + 1}) glow = std::max(glow, s.texBack->GetPixel(n, 0).r);
            const glm::vec2 reach = reachAt(u);
            // Nothing is drawn past the strip's or the glow quad's own edge (a reach of 1).
            EXPECT_GE(reach.x, std::min(1.f, std::max(level + 0.05f, 0.1f))) << "bar of column " << column;
            EXPECT_GE(reach.y, std::min(1.f, 2.5f * (0.08f + 0.22f * glow))) << "halo of column " << column;
        }
        EXPECT_LT(reachAt(0.5f * (float(c.loud.front().first) < 256 ? 1.6f : 0.4f)).x, 0.5f)
            << "a quiet stretch far from the loud columns";
    }
}
