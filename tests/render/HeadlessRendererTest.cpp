// The renderer's API on the headless backend: materials, textures, draw order, cameras, the temporary
// pool, blits, immediate draws, PNG files, screenshots and noise.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cmath>
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>
#include <regex>

#include "platform/Headless.h"
#include "platform/HeadlessRenderer.h"
#include "platform/Log.h"
#include "platform/Noise.h"
#include "platform/Png.h"
#include "platform/Renderer.h"
#include "support/TestEnv.h"

namespace {

// A fresh headless backend of 540 x 960 and a scene whose frames render through it.
struct RenderFixture : ::testing::Test {
    // The installed backend and the temporary pool outlive a single test, so both are renewed here
    // before the scene of this test is attached. Without the emptied pool, targets borrowed by an
    // earlier test would add to the counts that the pool test checks.
    void SetUp() override {
        Graphics::InstallBackend(std::make_unique<HeadlessRenderer>(540, 960));
        RenderTexture::ClearTemporaryPool();
        Graphics::AttachTo(runtime.scene());
    }
    HeadlessRenderer& headless() { return *HeadlessRenderer::Installed(); }
    Scene& scene() { return runtime.scene(); }
    // The default position stands ten units in front of the origin on the near side. Cameras look
    // along +z, so a quad left at the origin is in view at distance 10.
    Camera* AddCamera(const std::string& name, glm::vec3 position = {0, 0, -10}) {
        GameObject* o = scene().CreateObject(name);
        o->transform()->localPosition = position;
        return o->AddComponent<Camera>();
    }
    HeadlessRuntime runtime;
};

}  // namespace

TEST(RendererMaterial, KeepsPropertiesOfEveryKindAndReadsMissingOnesAsZero) {
    Material m("SamplesGraph");
    auto tex = Texture2D::Create(4, 1, TextureFormat::R8);
    m.SetFloat("_MainAlpha", 0.2f);
    m.SetInt("_Count", 3);
    m.SetVector("_RectRT", {1, 2, 3, 4});
    m.SetTexture("_MainTex", tex);
    EXPECT_FLOAT_EQ(m.GetFloat("_MainAlpha"), 0.2f);
    EXPECT_EQ(m.GetInt("_Count"), 3);
    EXPECT_EQ(m.GetVector("_RectRT"), glm::vec4(1, 2, 3, 4));
    EXPECT_EQ(m.mainTexture(), tex);
    EXPECT_EQ(m.shader->name(), "SamplesGraph");
    // Compares pointers, not names: looking a shader up again gives the very object the material
    // holds.
    EXPECT_EQ(m.shader, Shader::Find("SamplesGraph"));

    // Missing names and mismatched kinds read as the default; int and float convert into each other.
    EXPECT_EQ(m.GetFloat("_Nothing"), 0.f);
    EXPECT_FALSE(m.HasProperty("_Nothing"));
    EXPECT_EQ(m.GetVector("_MainAlpha"), glm::vec4(0.f));
    // "_Count" exists but holds a number, so asking for it as a texture gives null instead of a
    // reinterpreted value.
    EXPECT_EQ(m.GetTexture("_Count"), nullptr);
    EXPECT_FLOAT_EQ(m.GetFloat("_Count"), 3.f);
    // 0.2 becomes 0 as an int, which is also what a missing name gives. The float read of "_Count"
    // just above is the check that tells a conversion from a default.
    EXPECT_EQ(m.GetInt("_MainAlpha"), 0);
}

TEST(RendererMaterial, CopyKeepsShaderQueueAndValuesButNeverWritesBackIntoItsTemplate) {
    Material templ("SamplesGraph");
    templ.renderQueue = 3002;
    templ.blend = BlendMode::Additive;
    templ.SetFloat("_MainAlpha", 1.f);
    auto copy = templ.Copy();
    EXPECT_EQ(copy->shader, templ.shader);
    EXPECT_EQ(copy->renderQueue, 3002);
    EXPECT_EQ(copy->blend, BlendMode::Additive);
    EXPECT_FLOAT_EQ(copy->GetFloat("_MainAlpha"), 1.f);

    // Three kinds of change are made to the copy: overwriting a property it took over, adding one
    // the template lacks, and setting a plain field. Each is then looked for in the template.
    copy->SetFloat("_MainAlpha", 0.2f);
    copy->SetFloat("_SegmentStart", 0.5f);
    copy->renderQueue = 2999;
    EXPECT_FLOAT_EQ(templ.GetFloat("_MainAlpha"), 1.f);
    EXPECT_FALSE(templ.HasProperty("_SegmentStart"));
    EXPECT_EQ(templ.renderQueue, 3002);
}

TEST(RendererTexture, StoresPixelsInEachFormat) {
    struct Case {
        TextureFormat format;
        glm::vec4 written, read;
    };
    // R8 keeps only red, so green and blue read 0, and alpha reads 1 because the format has none.
    // RGB8 likewise drops the written alpha of 0.5 and reads 1. The value 0.2 is exactly 51 of
    // 255.
    const Case cases[] = {
        {TextureFormat::R8, {1.f, 0.5f, 0.5f, 0.5f}, {1.f, 0.f, 0.f, 1.f}},
        {TextureFormat::RGB8, {0.f, 1.f, 0.2f, 0.5f}, {0.f, 1.f, 51.f / 255.f, 1.f}},
        {TextureFormat::RGBA8, {0.2f, 0.4f, 0.6f, 0.8f}, {0.2f, 0.4f, 0.6f, 0.8f}},
    };
    for (const auto& c : cases) {
        Texture2D t(3, 2, c.format);
        // The 3 x 2 pixels are stored without padding between rows, which matters for RGB8, whose
        // 9-byte rows are not a multiple of four.
        EXPECT_EQ(t.data().size(), size_t(6 * BytesPerPixel(c.format)));
        // A new texture starts zeroed. Formats without an alpha channel still read as opaque, so
        // the expected alpha depends on the format.
        EXPECT_EQ(t.GetPixel(2, 1), glm::vec4(0.f, 0.f, 0.f, c.format == TextureFormat::RGBA8 ? 0.f : 1.f));
        t.SetPixel(2, 1, c.written);
        const glm::vec4 got = t.GetPixel(2, 1);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], c.read[i], 1.f / 255.f) << int(c.format) << " channel " << i;
        // Out of range: ignored on write, zero on read.
        t.SetPixel(3, 0, glm::vec4(1.f));
        // Column 3 is one past the last. The result has alpha 0 in every format, unlike a black
        // pixel inside an R8 or RGB8 texture, which reads alpha 1.
        EXPECT_EQ(t.GetPixel(3, 0), glm::vec4(0.f));
    }
}

TEST(RendererTexture, ApplyAfterOneColumnSendsOnlyThatColumn) {
    Texture2D level(512, 1, TextureFormat::R8);
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    EXPECT_EQ(level.dirtyRect(), (RectInt{0, 0, 512, 1}));  // a fresh texture uploads whole
    level.Apply();
    // A width of 0 means that nothing waits to be uploaded.
    EXPECT_EQ(level.dirtyRect().width, 0);
    level.SetPixel(37, 0, {0.5f, 0, 0, 0});
    EXPECT_EQ(level.dirtyRect(), (RectInt{37, 0, 1, 1}));
    level.SetPixel(39, 0, {0.5f, 0, 0, 0});
    // The changes are kept as one bounding rectangle: columns 37 and 39 give x = 37 and width 3,
    // so the untouched column 38 goes along.
    EXPECT_EQ(level.dirtyRect(), (RectInt{37, 0, 3, 1}));
    level.Apply();
    // Counts uploads, not changed pixels: the two SetPixel calls before the second Apply share
    // one.
    EXPECT_EQ(level.uploadCount(), 2u);
}

TEST(RendererTexture, HandlesEmptySizesMipChainsAndWrongByteCounts) {
    LogCapture log;
    Texture2D empty(0, 1, TextureFormat::R8);
    EXPECT_TRUE(empty.empty());
    // Fill and Apply have no pixels to work on here and must simply return. The read after them is
    // out of range at any coordinate, hence zero with alpha 0.
    empty.Fill(glm::vec4(1.f));
    empty.Apply();
    EXPECT_EQ(empty.GetPixel(0, 0), glm::vec4(0.f));

    EXPECT_EQ(Texture2D(512, 1, TextureFormat::R8, false).mipmapCount(), 1);
    // Halving 512 down to 1 passes nine steps, which makes ten levels with the full size counted.
    EXPECT_EQ(Texture2D(512, 1, TextureFormat::R8, true).mipmapCount(), 10);
    // The longer side sets the length of the chain: 5, 2, 1 gives three levels, with the shorter
    // side held at 1 once it gets there.
    EXPECT_EQ(Texture2D(5, 3, TextureFormat::RGBA8, true).mipmapCount(), 3);

    Texture2D t(2, 2, TextureFormat::RGB8);
    const std::vector<uint8_t> wrong(5, 7);
    // A 2 x 2 RGB8 texture needs 12 bytes. The 5 given are refused as a whole, so pixel (0, 0)
    // keeps its initial black and not the value 7.
    EXPECT_FALSE(t.SetPixelData(wrong));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "SetPixelData"));
    EXPECT_EQ(t.GetPixel(0, 0), glm::vec4(0, 0, 0, 1));

    Texture2D negative(-3, 2);
    EXPECT_TRUE(negative.empty());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "negative size"));
}

TEST_F(RenderFixture, DrawsByRenderQueueThenFarthestFirst) {
    AddCamera("Cam", {0, 0, -10});
    auto material = [](int queue) {
        auto m = Material::Create("Unlit");
        m->renderQueue = queue;
        return m;
    };
    struct Quad {
        const char* name;
        int queue;
        float z;
    };
    const Quad quads[] = {
        {"near3000", 3000, 0}, {"far3000", 3000, 5}, {"over", 3002, 1}, {"opaque", 2000, -2}};
    for (const auto& q : quads)
        MeshRenderer::CreateQuad(scene(), q.name, nullptr, material(q.queue))->transform()->localPosition = {
            0, 0, q.z};
    runtime.Step();
    std::vector<std::string> order;
    for (const auto& d : headless().draws()) order.push_back(d.object);
    EXPECT_EQ(order, (std::vector<std::string>{"opaque", "far3000", "near3000", "over"}));
    EXPECT_TRUE(headless().draws()[0].state.depthTest);
    EXPECT_EQ(headless().presentCount(), 1);
    EXPECT_FALSE(Graphics::backend().supportsCompute());
}

TEST_F(RenderFixture, SkipsDisabledRenderersInactiveObjectsAndEmptyTextures) {
    AddCamera("Cam");
    auto m = Material::Create("Unlit");
    MeshRenderer::CreateQuad(scene(), "shown", nullptr, m);
    // Switches off only the renderer component; the next quad switches off its whole game object.
    // Both ways must keep it out of the draw list.
    MeshRenderer::CreateQuad(scene(), "disabled", nullptr, m)->SetEnabled(false);
    MeshRenderer::CreateQuad(scene(), "inactive", nullptr, m)->gameObject()->SetActive(false);
    MeshRenderer::CreateQuad(scene(), "noMaterial");
    // A copy is needed: putting the empty texture into the shared material would make the quad
    // "shown" vanish as well.
    auto zeroWidth = m->Copy();
    zeroWidth->SetMainTexture(Texture2D::Create(0, 1, TextureFormat::R8));
    MeshRenderer::CreateQuad(scene(), "zeroWidth", nullptr, zeroWidth);
    runtime.Step();
    ASSERT_EQ(headless().draws().size(), 1u);
    EXPECT_EQ(headless().draws()[0].object, "shown");
    // The list holds one frame only.
    runtime.Step();
    EXPECT_EQ(headless().draws().size(), 1u);
}

TEST_F(RenderFixture, RecordsTheMaterialAsItWasWhenDrawn) {
    AddCamera("Cam");
    auto m = Material::Create("SamplesGraph");
    m->SetFloat("_MainAlpha", 0.2f);
    MeshRenderer::CreateQuad(scene(), "strip", nullptr, m);
    runtime.Step();
    // Changed after the frame, so the recorded draw can only still read 0.2 if it holds its own
    // snapshot of the material.
    m->SetFloat("_MainAlpha", 1.f);
    ASSERT_EQ(headless().DrawsOf("strip").size(), 1u);
    EXPECT_FLOAT_EQ(headless().DrawsOf("strip")[0]->material.GetFloat("_MainAlpha"), 0.2f);
    EXPECT_EQ(headless().DrawsOf("strip")[0]->shader, "SamplesGraph");
}

TEST_F(RenderFixture, CamerasDrawInDepthOrderEachInsideItsViewportBand) {
    Camera* band = AddCamera("Band");
    // The band camera is created first but has the higher depth, so the expected order cannot come
    // from the order of creation.
    band->depth = 1;
    // Fractions of the 540 x 960 screen: the band starts at row 0.5 * 960 = 480 and is 0.4 * 960 =
    // 384 rows high.
    band->rect = {0.f, 0.5f, 1.f, 0.4f};
    // Clearing only depth keeps the background camera's colours under whatever this camera draws.
    band->clearFlags = CameraClearFlags::DepthOnly;
    Camera* background = AddCamera("Background");
    background->depth = -1;
    background->orthographic = true;
    background->backgroundColor = {0.f, 0.f, 1.f, 1.f};
    MeshRenderer::CreateQuad(scene(), "quad", nullptr, Material::Create("Unlit"));
    runtime.Step();

    const auto& clears = headless().clears();
    ASSERT_EQ(clears.size(), 2u);
    EXPECT_EQ(clears[0].area, (RectInt{0, 0, 540, 960}));
    EXPECT_TRUE(clears[0].color);
    EXPECT_EQ(clears[1].area, (RectInt{0, 480, 540, 384}));
    EXPECT_FALSE(clears[1].color);
    EXPECT_TRUE(clears[1].depth);
    // The clear colour reached the screen only where it was cleared.
    EXPECT_EQ(headless().screenPixels()[2], 255);

    const auto draws = headless().DrawsOf("quad");
    // One quad, drawn once by each camera. The camera index in a draw follows the drawing order,
    // so 0 is the background camera although it was created second.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0]->camera, 0);
    EXPECT_EQ(draws[1]->camera, 1);
    EXPECT_EQ(draws[1]->viewport, (RectInt{0, 480, 540, 384}));
    // After the cameras the UI pass finds the whole screen as its viewport.
    EXPECT_EQ(Graphics::viewport(), (RectInt{0, 0, 540, 960}));
    EXPECT_EQ(Graphics::renderTarget(), nullptr);
}

TEST_F(RenderFixture, CameraLooksAlongPlusZAndKeepsProportionsInAnyBand) {
    Camera* cam = AddCamera("Cam", {0, 0, -10});
    cam->fieldOfView = 60.f;
    // The bands have different proportions, 540 x 960 and 540 x 384, so a projection that ignored
    // the camera's own rectangle would fail in at least one of them.
    for (Rect band : {Rect{0, 0, 1, 1}, Rect{0, 0.5f, 1, 0.4f}}) {
        cam->rect = band;
        const RectInt r = cam->pixelRect();
        const glm::vec3 centre = cam->WorldToScreenPoint({0, 0, 0});
        EXPECT_NEAR(centre.x, r.x + r.width / 2.f, 1e-3);
        // Screen points are in pixels of the whole screen, not of the band: in the second band the
        // centre is at y = 480 + 192 = 672.
        EXPECT_NEAR(centre.y, r.y + r.height / 2.f, 1e-3);
        // The z of a screen point is the distance along the view direction, here from -10 to 0.
        EXPECT_NEAR(centre.z, 10.f, 1e-4);
        // A unit square in front of the camera is as wide as it is tall on screen.
        const glm::vec3 right = cam->WorldToScreenPoint({1, 0, 0}), up = cam->WorldToScreenPoint({0, 1, 0});
        EXPECT_NEAR(right.x - centre.x, up.y - centre.y, 1e-2);
        EXPECT_GT(right.x, centre.x);  // +x is to the right
        // Back from the screen to the world.
        const glm::vec3 back = cam->ScreenToWorldPoint(cam->WorldToScreenPoint({1.5f, -0.5f, 3.f}));
        EXPECT_NEAR(glm::distance(back, glm::vec3(1.5f, -0.5f, 3.f)), 0.f, 1e-3);
    }
    // Behind the camera is not in view: its distance is negative.
    EXPECT_LT(cam->WorldToScreenPoint({0, 0, -20}).z, 0.f);
}

TEST_F(RenderFixture, CameraUnderATurnedPivotSwingsAroundIt) {
    GameObject* pivot = scene().CreateObject("cameraTarget");
    GameObject* rig = scene().CreateObject("rig", pivot);
    rig->transform()->localPosition = {0, 0, -1};
    Camera* cam = rig->AddComponent<Camera>();
    EXPECT_NEAR(cam->WorldToScreenPoint({0, 0, 0}).x, 270.f, 1e-3);
    // Turned to look along +x: the camera now stands at x = -1 and still looks at the pivot.
    pivot->transform()->localRotation = Transform::LookRotation({1, 0, 0});
    // The pivot's turn carries +z onto +x, so the rig's local offset of (0, 0, -1) becomes (-1, 0,
    // 0) in the world.
    EXPECT_NEAR(glm::distance(rig->transform()->position(), glm::vec3(-1, 0, 0)), 0.f, 1e-5);
    const glm::vec3 p = cam->WorldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(p.x, 270.f, 1e-3);
    EXPECT_NEAR(p.z, 1.f, 1e-5);
}

TEST_F(RenderFixture, TemporaryTargetsAreReusedAfterTheyAreGivenBack) {
    LogCapture log;
    auto a = RenderTexture::GetTemporary(270, 480);
    auto b = RenderTexture::GetTemporary(270, 480);
    EXPECT_NE(a, b);
    RenderTexture::ReleaseTemporary(a);
    // The target borrowed here is not kept in a variable, yet it counts as borrowed until
    // ReleaseTemporary is called for it.
    EXPECT_EQ(RenderTexture::GetTemporary(270, 480), a);
    EXPECT_NE(RenderTexture::GetTemporary(100, 100), a);  // another size is another target
    // Borrowed at this point: a for the second time, b, and the 100 x 100 target.
    EXPECT_EQ(RenderTexture::temporaryBorrowedCount(), 3);

    RenderTexture::ReleaseTemporary(b);
    // The second release must only warn. Putting b into the pool twice would let two borrowers get
    // the same target.
    RenderTexture::ReleaseTemporary(b);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "already given back"));
    RenderTexture::ReleaseTemporary(RenderTexture::Create(4, 4));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "not from the temporary pool"));

    // A returned target is freed after a few seconds of frames without use; borrowed ones stay.
    runtime.Step(200);
    // Of the three pooled targets only b was given back, so it is the one freed. The other two are
    // still borrowed and survive the 200 frames.
    EXPECT_EQ(RenderTexture::temporaryCount(), 2);
}

TEST_F(RenderFixture, BlitCopiesPlainlyOrThroughACopyOfTheMaterial) {
    auto source = Texture2D::Create(2, 1, TextureFormat::RGBA8);
    source->SetPixel(0, 0, {1, 0, 0, 1});
    source->SetPixel(1, 0, {0, 1, 0, 1});
    source->Apply();
    // Twice the source size in both directions, so each source pixel should fill a 2 x 2 block:
    // red on the left, green on the right.
    auto dest = RenderTexture::Create(4, 2, false);
    Graphics::Blit(source, dest.get());
    const auto bytes = dest->ReadBack();
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(bytes[0], 255);                    // (0, 0) red
    // The offset is (row * width + column) * 4 + channel, here (1 * 4 + 3) * 4 + 1 = 29.
    EXPECT_EQ(bytes[(1 * 4 + 3) * 4 + 1], 255);  // (3, 1) green

    Material blur("Blur");
    blur.SetVector("_Params", {540, 960, 15, 1});
    Graphics::Blit(dest, RenderTexture::GetTemporary(2, 1).get(), &blur);
    // The list has a single entry because the plain copy above records no draw; only a blit
    // through a material does.
    ASSERT_EQ(headless().draws().size(), 1u);
    EXPECT_EQ(headless().draws()[0].material.mainTexture(), dest);
    EXPECT_EQ(headless().draws()[0].material.GetVector("_Params"), glm::vec4(540, 960, 15, 1));
    // The source was bound as "_MainTex" on the copy that is drawn, so the caller's material stays
    // as it was and can be used for the next blit.
    EXPECT_FALSE(blur.HasProperty("_MainTex"));
    EXPECT_EQ(Graphics::renderTarget(), nullptr);  // restored

    LogCapture log;
    Graphics::Blit(dest, dest.get());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "into itself"));
}

TEST_F(RenderFixture, ImmediateDrawsMapPixelRectanglesAndKeepTheirScissor) {
    Material ui("UI");
    ui.blend = BlendMode::Alpha;
    DrawState state;
    state.scissor = RectInt{10, 20, 100, 50};
    Graphics::DrawRectNow({0, 0, 540, 96}, ui, state);
    ASSERT_EQ(headless().draws().size(), 1u);
    const auto& d = headless().draws()[0];
    // Outside a camera pass and without a renderer component there is nothing to name, which reads
    // as camera -1 and an empty object name.
    EXPECT_EQ(d.camera, -1);
    EXPECT_EQ(d.object, "");
    EXPECT_EQ(d.state.scissor, state.scissor);
    EXPECT_FALSE(d.state.depthTest);
    // The quad's corners land on the rectangle's corners in clip space.
    const glm::vec4 low = d.mvp * glm::vec4(-0.5f, -0.5f, 0, 1), high = d.mvp * glm::vec4(0.5f, 0.5f, 0, 1);
    EXPECT_NEAR(low.x, -1.f, 1e-5);
    EXPECT_NEAR(low.y, -1.f, 1e-5);
    EXPECT_NEAR(high.x, 1.f, 1e-5);
    // Pixel rows count from the bottom: 96 of 960 rows are a tenth of the height, so the top edge
    // lies at -1 + 0.2 = -0.8 in clip space.
    EXPECT_NEAR(high.y, -1.f + 2.f * 96.f / 960.f, 1e-5);
}

// A scene that draws only its UI begins no camera pass: the lists still hold one frame, not every frame
// so far (they grew without end over a long headless run, keeping each drawn material alive).
TEST(RendererHeadless, AUiOnlySceneKeepsTheDrawsOfItsLastFrameOnly) {
    Graphics::InstallBackend(std::make_unique<HeadlessRenderer>(540, 960));
    HeadlessRuntime runtime;
    auto material = std::make_shared<Material>("UI");
    material->SetMainTexture(Texture2D::Create(2, 2));
    runtime.scene().slots.renderUI.push_back([&] {
        Graphics::DrawRectNow({0, 0, 10, 10}, *material, DrawState{});
        Graphics::DrawRectNow({10, 0, 10, 10}, *material, DrawState{});
    });
    // Taken before any frame runs, so it counts the materials of the test itself and no snapshots.
    const int materials = Material::liveCount();
    // Fifty frames of two draws would leave 100 entries if the lists were not emptied at each
    // frame.
    runtime.Step(50);
    auto& headless = *HeadlessRenderer::Installed();
    EXPECT_EQ(headless.draws().size(), 2u);
    // The material itself and the snapshots of the last frame's two draws.
    EXPECT_EQ(Material::liveCount(), materials + 2);
    // Draws made between frames join the last frame's, as before.
    Graphics::DrawRectNow({20, 0, 10, 10}, *material, DrawState{});
    EXPECT_EQ(headless.draws().size(), 3u);
    runtime.Step();
    // The next frame starts a new list, which drops the extra draw along with the previous two.
    EXPECT_EQ(headless.draws().size(), 2u);
    // Comes last because the reference `headless` above belongs to the backend that is replaced
    // here.
    Graphics::InstallHeadless();
}

TEST_F(RenderFixture, ReadPixelsCopiesTheScreenIntoATextureOfAnyFormat) {
    // Limits the clear below to the lower half, rows 0 to 479, so the upper half stays black for
    // comparison.
    Graphics::SetViewport({0, 0, 540, 480});
    Graphics::Clear(true, true, {1.f, 0.5f, 0.f, 1.f});
    Graphics::SetRenderTarget(nullptr);
    Texture2D rgb(540, 960, TextureFormat::RGB8);
    rgb.ReadPixels({0, 0, 540, 960}, 0, 0);
    // 0.5 falls between two 8-bit values, hence the tolerance of one step.
    EXPECT_NEAR(rgb.GetPixel(0, 0).g, 0.5f, 1.f / 255.f);
    EXPECT_EQ(rgb.GetPixel(0, 900), glm::vec4(0, 0, 0, 1));
    // A source partly off the screen copies the part on it, at the matching place.
    Texture2D small(4, 4, TextureFormat::RGBA8);
    // Texture pixel (x, y) takes screen pixel (x - 2, y + 478). Columns 0 and 1 lie off the screen
    // and keep their zeros, (2, 1) is row 479, the last cleared one, and (2, 2) is row 480, just
    // above it.
    small.ReadPixels({-2, 478, 4, 4}, 0, 0);
    EXPECT_EQ(small.GetPixel(0, 0), glm::vec4(0.f));
    EXPECT_EQ(small.GetPixel(2, 1).r, 1.f);
    EXPECT_EQ(small.GetPixel(2, 2).r, 0.f);
}

TEST(RendererPng, EncodesTheTopRowFirstAndRoundTrips) {
    Texture2D t(3, 2, TextureFormat::RGBA8);
    t.SetPixel(0, 1, {1, 0, 0, 1});  // top-left in the picture
    t.SetPixel(2, 0, {0, 0, 1, 0.5f});
    const auto png = Png::Encode(t);
    ASSERT_FALSE(png.empty());
    int w = 0, h = 0, n = 0;
    // Asks for four channels whatever the file holds, so the offsets below can count 4 bytes per
    // pixel. The channel count of the file itself goes to n.
    unsigned char* decoded = stbi_load_from_memory(png.data(), int(png.size()), &w, &h, &n, 4);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(decoded[0], 255);                    // first pixel of the file: the top-left one
    EXPECT_EQ(decoded[(1 * 3 + 2) * 4 + 2], 255);  // bottom-right blue
    // 0.5 * 255 = 127.5 is rounded up to 128, not cut off to 127.
    EXPECT_EQ(decoded[(1 * 3 + 2) * 4 + 3], 128);
    stbi_image_free(decoded);

    EXPECT_TRUE(Png::Encode(Texture2D(0, 1, TextureFormat::R8)).empty());
    Texture2D grey(2, 2, TextureFormat::R8);
    const auto greyPng = Png::Encode(grey);
    ASSERT_FALSE(greyPng.empty());
    ASSERT_TRUE(stbi_info_from_memory(greyPng.data(), int(greyPng.size()), &w, &h, &n));
    // An R8 texture is written with a single grey channel and not widened to RGB.
    EXPECT_EQ(n, 1);
}

TEST(RendererPng, WriteNewNeverReplacesAndWriteReplacingDoes) {
    const auto dir = testenv::FreshDir("png");
    // The lengths differ so that the file size alone tells whose bytes are on disk.
    const std::vector<uint8_t> a{1, 2, 3}, b{4, 5};
    EXPECT_TRUE(Png::WriteNew(dir / "x.png", a));
    EXPECT_FALSE(Png::WriteNew(dir / "x.png", b));
    EXPECT_EQ(std::filesystem::file_size(dir / "x.png"), 3u);
    EXPECT_TRUE(Png::WriteReplacing(dir / "x.png", b));
    EXPECT_EQ(std::filesystem::file_size(dir / "x.png"), 2u);
    LogCapture log;
    // The folder "missing" does not exist and is not created for the write; the call fails and
    // logs the path.
    EXPECT_FALSE(Png::WriteReplacing(dir / "missing" / "y.png", a));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "missing/y.png"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary left
}

TEST_F(RenderFixture, ScreenshotsGoToThePicturesFolderUnderNewNames) {
    const auto dir = testenv::FreshDir("pictures");
    setenv("XDG_PICTURES_DIR", (dir / "Shots").c_str(), 1);
    const std::string first = ScreenCapture::SaveScreenshot();
    const std::string second = ScreenCapture::SaveScreenshot();
    setenv("XDG_PICTURES_DIR", (testenv::Home() / "Pictures").c_str(), 1);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(std::filesystem::path(first).parent_path(), dir / "Shots");
    EXPECT_EQ(std::filesystem::path(first).extension(), ".png");
    // Named after the local time; a second shot in the same second gets a number.
    const std::regex name(R"(Talomir \d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2}( \(2\))?\.png)");
    EXPECT_TRUE(std::regex_match(std::filesystem::path(first).filename().string(), name)) << first;
    EXPECT_TRUE(std::regex_match(std::filesystem::path(second).filename().string(), name)) << second;
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::exists(second));
}

TEST(RendererScreenshot, PicturesFolderFallsBackToTheUserDirsFileThenHome) {
    const auto home = testenv::FreshDir("home");
    // Copied into strings because the pointers from getenv may stop being valid once setenv
    // changes the variable. All three variables must be set beforehand, as a string cannot be
    // built from null.
    const std::string savedHome = getenv("HOME"), savedPictures = getenv("XDG_PICTURES_DIR"),
                      savedConfig = getenv("XDG_CONFIG_HOME");
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_PICTURES_DIR");
    setenv("XDG_CONFIG_HOME", (home / "cfg").c_str(), 1);
    // Neither the variable nor a user-dirs.dirs file exists yet, which leaves the last fallback.
    EXPECT_EQ(ScreenCapture::PicturesFolder(), (home / "Pictures").string());
    std::filesystem::create_directories(home / "cfg");
    // The single quotes keep the shell from expanding $HOME, so the file holds it literally and
    // PicturesFolder has to replace it. The comment line in the file must be skipped.
    testenv::Shell("printf '# comment\\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\\n' > '" +
                   (home / "cfg/user-dirs.dirs").string() + "'");
    EXPECT_EQ(ScreenCapture::PicturesFolder(), home.string() + "/Bilder");
    // The checks above are EXPECTs, which go on after a failure, so the environment is restored
    // even when one of them fails.
    setenv("HOME", savedHome.c_str(), 1);
    setenv("XDG_PICTURES_DIR", savedPictures.c_str(), 1);
    setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
}

TEST(RendererNoise, IsSmoothAndStaysWithinZeroToOne) {
    // Each extreme starts at the opposite end of the range, so the first sample replaces it.
    float low = 1.f, high = 0.f, maxStep = 0.f;
    float previous = PerlinNoise(0.f, 0.3f);
    for (int i = 1; i < 20000; ++i) {
        const float x = float(i) * 0.01f;
        // Moves y along with x, up to about (200, 74), so the samples cross the noise cells at
        // many different places. Neighbouring samples lie about 0.011 apart, which is what the
        // bound on maxStep relates to.
        const float v = PerlinNoise(x, 0.3f + x * 0.37f);
        low = std::min(low, v);
        high = std::max(high, v);
        maxStep = std::max(maxStep, std::fabs(v - previous));
        previous = v;
    }
    EXPECT_GE(low, 0.f);
    EXPECT_LE(high, 1.f);
    EXPECT_LT(low, 0.3f);  // it covers most of the range
    EXPECT_GT(high, 0.7f);
    EXPECT_LT(maxStep, 0.05f);  // no jumps between close points
    // Exact equality is meant: the same point must give the same value on every call.
    EXPECT_EQ(PerlinNoise(1.25f, 7.5f), PerlinNoise(1.25f, 7.5f));
}
