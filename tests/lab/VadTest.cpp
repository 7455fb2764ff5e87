// The voice-activity workbench: its measures, pause marking, energy row, debug bars and saved files, and
// the two small scene components of the laboratory that need no GPU.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "lab/CaptureScreenWithCommandBuffer.h"
#include "lab/GraphicsBufferToTexture.h"
#include "lab/VAD.h"
#include "platform/AudioSource.h"
#include "platform/Headless.h"
#include "platform/HeadlessRenderer.h"
#include "platform/Log.h"
#include "storage/SavWav.h"

namespace {

// Windows of four samples keep the hand-computed measures short.
class SmallWindows : public ::testing::Test {
  protected:
    const ProcessingParams params{.samplesWindowSize = 4};
};

// A clip of speech-like sound with a silent stretch: 1.5 s of a 700 Hz tone, 0.5 s of silence, 1 s more.
std::vector<float> ToneWithPause() {
    // Three seconds at 22050 samples a second, 66150 in all, zero wherever the loop skips a
    // sample.
    std::vector<float> x(22050 * 3, 0.f);
    for (size_t i = 0; i < x.size(); ++i) {
        // 33075 is 1.5 s and 44100 is 2 s. Both are multiples of 2205 (15 and 20), so the silence
        // fills whole windows and no window is half tone, half silence.
        const bool silent = i >= 33075 && i < 44100;
        if (!silent) x[i] = 0.6f * std::sin(2.f * 3.14159265f * 700.f * float(i) / 22050.f);
    }
    return x;
}

}  // namespace

using VadMeasures = SmallWindows;

TEST_F(VadMeasures, PeakSwingSignChangesAndSumPerWindowCarryingTheSignAcrossWindows) {
    // Window 0: 0.5 -0.5 0.25 0.25; window 1: -1 0 0 -0.5.
    const std::vector<float> x = {0.5f, -0.5f, 0.25f, 0.25f, -1.f, 0.f, 0.f, -0.5f};
    const auto m = VAD::Measures(x, 0.001f, params);
    ASSERT_EQ(m[1].size(), 2u);
    // Peaks 0.5 and 1, normalised.
    EXPECT_FLOAT_EQ(m[1][0], 0.5f);
    EXPECT_FLOAT_EQ(m[1][1], 1.f);
    // Swing: |0.5-0.5| + |0.5-0.25| + 0 = 0.25; |1-0| + 0 + |0-0.5| = 1.5.
    EXPECT_FLOAT_EQ(m[2][0], 0.25f / 1.5f);
    EXPECT_FLOAT_EQ(m[2][1], 1.f);
    // Sign changes from +1: window 0 has - then + (2); window 1 starts after + with - (1), 0 counts as +
    // (2), then - (3).
    EXPECT_FLOAT_EQ(m[3][0], 2.f / 3.f);
    EXPECT_FLOAT_EQ(m[3][1], 1.f);
    // Sums 1.5 and 1.5.
    EXPECT_FLOAT_EQ(m[4][0], 1.f);
    EXPECT_FLOAT_EQ(m[4][1], 1.f);
    // A trailing part shorter than a window is left out.
    const std::vector<float> y = {0.5f, 0.5f, 0.5f, 0.5f, 1.f};
    EXPECT_EQ(VAD::Measures(y, 0.001f, params)[1].size(), 1u);
}

TEST_F(VadMeasures, WindowsBelowTheThresholdBecomeAToneStartingAtPhaseZero) {
    // Silence threshold of these samples: the smallest window peak not below 0.0001, capped at 0.005.
    std::vector<float> x = {0.5f, 0.5f, 0.5f, 0.5f, 0.001f, 0.f, 0.f, 0.f, 0.5f, 0.5f, 0.5f, 0.5f};
    const std::vector<float> segments = {1.f, 0.0005f, 0.5f};
    VAD::CleanPauses(x, segments, params);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(x[size_t(j)], 0.5f);
        EXPECT_FLOAT_EQ(x[size_t(4 + j)], 0.2f * std::sin(0.285f * float(j))) << j;
        EXPECT_EQ(x[size_t(8 + j)], 0.5f);
    }
}

TEST(VAD, AClipShorterThanABlockHasNoSpectraAndAZeroWidthEnergyRow) {
    const VAD::Analysis a = VAD::Analyze(std::vector<float>(1000, 0.1f), ProcessingParams{});
    EXPECT_TRUE(a.spectres.empty());
    ASSERT_TRUE(a.tex_Spectre);
    EXPECT_EQ(a.tex_Spectre->width(), 0);
    EXPECT_EQ(a.tex_Spectre->height(), 1);
}

TEST(VAD, EnergyRowHoldsTheClampedSumOfEachSpectrum) {
    // The three spectra cover a plain sum (0.1 + 0.2 = 0.3), a sum above 1 (0.7 + 0.9 = 1.6, held
    // at 1) and an empty spectrum, which gives opaque black.
    const auto row = VAD::EnergyRow({{0.1f, 0.2f}, {0.7f, 0.9f}, {}});
    ASSERT_EQ(row->width(), 3);
    // The sum goes to green and blue alike. The tolerance is one 8-bit level, since 0.3 * 255 =
    // 76.5 falls between two levels.
    EXPECT_NEAR(row->GetPixel(0, 0).g, 0.3f, 1.f / 255);
    EXPECT_NEAR(row->GetPixel(0, 0).b, 0.3f, 1.f / 255);
    EXPECT_EQ(row->GetPixel(0, 0).r, 0.f);
    EXPECT_EQ(row->GetPixel(1, 0).g, 1.f);
    EXPECT_EQ(row->GetPixel(2, 0), glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(row->filterMode, FilterMode::Point);
    EXPECT_FALSE(row->hasMipChain());
}

TEST(VAD, StartAnalysesTheClipMarksItsPauseAndDrawsSixRowsOfBars) {
    HeadlessRuntime rt;
    LogCapture log;
    auto clip = AudioClip::FromSamples("tone-pause", ToneWithPause(), 22050);
    auto material = Material::Create("Unlit");
    VAD* vad = nullptr;
    // The clip, material and factor are set while the scene loads, before the first Step runs the
    // analysis that uses them.
    rt.Load([&](Scene& s) {
        GameObject* o = s.CreateObject("VAD");
        o->transform()->localPosition = {2, 1, 0};
        o->transform()->localScale = {4, 2, 1};
        o->AddComponent<AudioSource>()->SetClip(clip);
        vad = o->AddComponent<VAD>();
        vad->mat_Spectre = material;
        vad->factor = 2;
    });
    rt.Step();
    // 66150 samples: 64 blocks of 1024, 30 windows of 2205.
    EXPECT_EQ(vad->spectres.size(), 64u);
    // 64 * 1024 = 65536, so the last 614 samples fill no block and get no spectrum. The energy row
    // below is therefore 64 pixels wide.
    EXPECT_EQ(vad->spectres[0].size(), 1024u);
    EXPECT_EQ(vad->tex_Spectre->width(), 64);
    EXPECT_EQ(material->mainTexture(), vad->tex_Spectre);
    for (const auto* s :
         {&vad->segments0, &vad->segments1, &vad->segments2, &vad->segments3, &vad->segments4})
        EXPECT_EQ(s->size(), 30u);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "minStep: "));
    EXPECT_EQ(vad->oldFactor, 2.f);
    ASSERT_TRUE(vad->otsuThreshold);
    // Windows 15..19 (samples 33075..44099) were silent: now a tone of amplitude 0.2 from phase 0.
    const auto samples = clip->GetAll();
    // Window 16, not 15, is checked to show that the phase restarts in each window. A sine running
    // on from window 15 would give 0.2 * sin(0.285 * 2205), about 0.02, instead of 0.
    EXPECT_EQ(samples[16 * 2205], 0.f);
    EXPECT_FLOAT_EQ(samples[16 * 2205 + 1], 0.2f * std::sin(0.285f));
    EXPECT_FLOAT_EQ(samples[16 * 2205 + 7], 0.2f * std::sin(0.285f * 7));
    // The clip now holds a tone in window 16, yet the kept measure still reads below the threshold
    // there, as it should for the silence that was replaced.
    EXPECT_LT(vad->segments0[16], vad->threshold);
    EXPECT_GT(vad->segments0[5], vad->threshold);

    // The bars: 30 per row, six rows, 1.1 apart from 1 above the object's top (y = 1 + 1 + 1 = 3).
    DebugDraw::ClearLines();  // the renderer, not attached here, would forget them after each present
    // The lines were cleared so that the count below covers this one frame; lines left from the
    // first Step would add to the 180.
    rt.Step();
    const auto& lines = DebugDraw::lines();
    ASSERT_EQ(lines.size(), 6u * 30u);
    // Lines are stored row after row, so bar w of row r is lines[30 * r + w]. The x of 0 is the
    // object's left edge: centre 2 minus half of its width 4.
    EXPECT_EQ(lines[0].from, glm::vec3(0, 3, 0));
    EXPECT_FLOAT_EQ(lines[1].from.x, 0.1f);
    EXPECT_EQ(lines[30 + 16].to.y - lines[30 + 16].from.y, 0.f) << "the pause row reads 0 in a pause";
    EXPECT_EQ(lines[30 + 5].to.y - lines[30 + 5].from.y, 1.f);
    // The sixth row starts at 3 + 5.5 = 8.5. Rows 1.1 apart with bars at most 1 high leave a gap
    // of 0.1, so a full bar never touches the row above.
    EXPECT_NEAR(lines[5 * 30].from.y, 3 + 5 * 1.1f, 1e-5);
    EXPECT_EQ(lines[2 * 30].color, glm::vec4(1, 1, 0, 1));
    for (const auto& l : lines) EXPECT_LE(l.to.y - l.from.y, 1.f + 1e-6f) << "bars are at most 1 high";
    rt.scene().Teardown();
}

TEST(VAD, SavesTheEnergyRowAndTheClipInTheDataFolder) {
    HeadlessRuntime rt;
    VAD* vad = nullptr;
    rt.Load([&](Scene& s) {
        GameObject* o = s.CreateObject("VAD");
        // The clip's name serves as the file name for both saves. Joined to the folder unchanged,
        // "../escape" would land one level up, which is what the last file check rules out.
        o->AddComponent<AudioSource>()->SetClip(AudioClip::FromSamples("../escape", ToneWithPause(), 22050));
        vad = o->AddComponent<VAD>();
    });
    // This frame has to come before the saves, because the energy row they write is made by the
    // analysis.
    rt.Step();
    LogCapture log;
    vad->SaveTex();
    vad->SaveWav();
    const auto folder = SavWav::DataFolder();
    EXPECT_EQ(VAD::PngFolder(), folder.string());
    // The clip's name is kept to its last part: nothing lands outside the folder.
    EXPECT_TRUE(std::filesystem::exists(folder / "escape.png")) << folder;
    EXPECT_TRUE(std::filesystem::exists(folder / "escape.wav"));
    EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "escape.png"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Kb was saved as: "));
    rt.scene().Teardown();
}

TEST(GraphicsBufferToTexture, WithoutComputeShadersItLogsOneLineAndLeavesTheTextureUnset) {
    Graphics::InstallHeadless();
    HeadlessRuntime rt;
    LogCapture log;
    GraphicsBufferToTexture* test = nullptr;
    rt.Load([&](Scene& s) {
        auto* quad = MeshRenderer::CreateQuad(s, "Compute", nullptr, Material::Create("Unlit"));
        test = quad->gameObject()->AddComponent<GraphicsBufferToTexture>();
        test->computeShader = ComputeShader::Find("GraphicsBufferToTexture");
    });
    rt.Step();
    EXPECT_FALSE(test->texture);
    EXPECT_FALSE(test->graphicsBuffer);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "has no compute shaders"));
    EXPECT_TRUE(Compute::Dispatches().empty());
    rt.scene().Teardown();
}

TEST(GraphicsBufferToTexture, PixelsComeFromFloatQuadruplesRowByRowFromTheBottomLeft) {
    std::vector<float> values(GraphicsBufferToTexture::kFloats, 0.f);
    // Pixel 257 is (1, 1); pixel 255 the last of the bottom row.
    for (int c = 0; c < 4; ++c) values[size_t(4 * 257 + c)] = 0.25f * float(c + 1);
    values[4 * 255] = 1.f;
    values[4 * 255 + 3] = 2.f;  // clamped to 1
    const auto t = GraphicsBufferToTexture::ToTexture(values);
    EXPECT_EQ(t->width(), 256);
    EXPECT_FALSE(t->hasMipChain());
    // The inputs 0.25, 0.5, 0.75 and 1 are rounded to the nearest of 255 levels: 63.75 becomes 64,
    // 127.5 becomes 128 and 191.25 becomes 191. The float index is 4 * (256 * y + x) + c.
    EXPECT_EQ(t->GetPixel(1, 1), glm::vec4(64, 128, 191, 255) / 255.f);
    EXPECT_EQ(t->GetPixel(255, 0), glm::vec4(1, 0, 0, 1));
}

TEST(GraphicsBuffer, HeadlessBuffersAreMemoryAndDispatchesAreOnlyRecorded) {
    Graphics::InstallHeadless();
    auto buffer = std::make_shared<GraphicsBuffer>(GraphicsBuffer::Target::Structured, 4, 4);
    const std::vector<float> in = {1, 2, 3};
    buffer->SetData(std::span<const float>(in));
    std::vector<float> out(5, -1);
    buffer->GetData(std::span<float>(out));
    EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 0, -1}));
    auto shader = ComputeShader::Find("Anything");
    shader->SetBuffer(0, "Result", buffer);
    LogCapture log;
    EXPECT_FALSE(shader->Dispatch(0, 2, 3, 1));
    EXPECT_FALSE(shader->Dispatch(1, 1, 1, 1));
    ASSERT_EQ(Compute::Dispatches().size(), 1u);
    EXPECT_EQ(Compute::Dispatches()[0].y, 3);
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_EQ(shader->FindKernel("CSMain"), 0);
    EXPECT_EQ(shader->FindKernel("Other"), -1);
    buffer->Release();
    EXPECT_FALSE(buffer->IsValid());
    buffer->GetData(std::span<float>(out));  // harmless after release
    GraphicsBuffer bad(GraphicsBuffer::Target::Structured, 0, 4);
    EXPECT_FALSE(bad.IsValid());
}

TEST(CaptureScreenWithCommandBuffer, TakesTheMainCameraAndAttachesOnlyAListThatExists) {
    HeadlessRuntime rt;
    Camera* main = nullptr;
    CaptureScreenWithCommandBuffer* capture = nullptr;
    rt.Load([&](Scene& s) {
        // The other camera is created first, so simply taking the first camera found would fail
        // this test.
        s.CreateObject("Other")->AddComponent<Camera>()->depth = -1;
        main = s.CreateObject("Main Camera")->AddComponent<Camera>();
        capture = s.CreateObject("Capture")->AddComponent<CaptureScreenWithCommandBuffer>();
    });
    rt.Step();
    EXPECT_EQ(capture->mainCamera.get(), main);
    EXPECT_EQ(capture->uiCamera.get(), main);
    EXPECT_TRUE(CameraCommandBuffer::attachments().empty()) << "nothing makes the command list";
    capture->commandBuffer = std::make_shared<CameraCommandBuffer>();
    // Attaching happens on enabling, so a list set later takes effect only after the component is
    // switched off and on. Disabling it again must remove the attachment.
    capture->SetEnabled(false);
    capture->SetEnabled(true);
    ASSERT_EQ(CameraCommandBuffer::attachments().size(), 1u);
    EXPECT_EQ(CameraCommandBuffer::attachments()[0].camera, main);
    capture->SetEnabled(false);
    EXPECT_TRUE(CameraCommandBuffer::attachments().empty());
    rt.scene().Teardown();
}
