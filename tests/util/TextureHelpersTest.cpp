// The texture helpers of ExtensionMethod and Sys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Log.h"
#include "platform/Renderer.h"
#include "support/TestEnv.h"
#include "util/ExtensionMethod.h"
#include "util/Sys.h"

TEST(TextureHelpers, CopyTextureCopiesSizeFormatBytesAndMipChainButNotSampling) {
    struct Case {
        int width, height;
        TextureFormat format;
        bool mips;
    };
    // The sizes cover a single row, a full chain (4 x 4 has levels 4, 2 and 1), a 3 x 2 RGB8 image
    // whose rows are 9 bytes, not a multiple of four, and the one-pixel edge case.
    for (const Case c : {Case{512, 1, TextureFormat::R8, false}, Case{4, 4, TextureFormat::RGBA8, true},
                         Case{3, 2, TextureFormat::RGB8, false}, Case{1, 1, TextureFormat::RGBA8, true}}) {
        Texture2D source(c.width, c.height, c.format, c.mips);
        // Both sampling modes are set to values other than those expected of the copy, so carrying
        // them over would fail the checks below.
        source.filterMode = FilterMode::Point;
        source.wrapMode = WrapMode::Repeat;
        source.SetPixel(c.width - 1, c.height - 1, {0.5f, 0.25f, 1.f, 1.f});
        source.Apply();
        auto copy = ExtensionMethod::CopyTexture(source);
        EXPECT_EQ(copy->width(), c.width);
        EXPECT_EQ(copy->height(), c.height);
        EXPECT_EQ(copy->format(), c.format);
        // A 1 x 1 texture has one level even with a chain, so its copy has none.
        EXPECT_EQ(copy->hasMipChain(), source.mipmapCount() > 1);
        // The length comes from the source range, so the copy must hold at least as many bytes.
        EXPECT_TRUE(std::equal(source.data().begin(), source.data().end(), copy->data().begin()));
        EXPECT_EQ(copy->filterMode, FilterMode::Bilinear);
        EXPECT_EQ(copy->wrapMode, WrapMode::Clamp);
        EXPECT_EQ(copy->uploadCount(), 1u);
        // The copy is separate.
        copy->SetPixel(0, 0, glm::vec4(1.f));
        // In the 1 x 1 case this is the pixel written earlier as (0.5, 0.25, 1, 1), which still
        // differs from white.
        EXPECT_NE(source.GetPixel(0, 0), copy->GetPixel(0, 0));
    }
}

TEST(TextureHelpers, ClearZeroesEveryChannelAndUploads) {
    Texture2D t(8, 2, TextureFormat::RGBA8);
    t.Fill({1, 1, 1, 1});
    t.Apply();
    Texture2D& same = ExtensionMethod::Clear(t);
    EXPECT_EQ(&same, &t);
    // One upload comes from the Apply above and the second from Clear itself.
    EXPECT_EQ(t.uploadCount(), 2u);
    for (uint8_t b : std::as_const(t).data()) ASSERT_EQ(b, 0);
    Texture2D empty(0, 1, TextureFormat::R8);
    ExtensionMethod::Clear(empty);  // nothing to clear, no failure
}

TEST(TextureHelpers, SaveTextureAsPngReplacesTheFileAndLogsItsSize) {
    const auto dir = testenv::FreshDir("texpng");
    const std::string path = (dir / "level.png").string();
    { std::ofstream(path) << "old"; }
    // Noise-like pixels compress badly, so the file is several KiB.
    Texture2D t(64, 64, TextureFormat::RGBA8);
    uint32_t x = 12345;
    // Unsigned arithmetic wraps modulo 2^32 and the top byte is kept; the fixed start value gives
    // the same 64 * 64 * 4 = 16384 bytes on every run.
    for (auto& b : t.data()) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    LogCapture log;
    Sys::SaveTextureAsPNG(t, path);
    const auto size = std::filesystem::file_size(path);
    // The old content was three bytes long, so a larger file shows it was replaced.
    EXPECT_GT(size, 3u);
    // The size is divided as an integer, so 5000 bytes would be logged as 4Kb.
    EXPECT_TRUE(log.Contains(LogLevel::Info, std::to_string(size / 1024) + "Kb was saved as: " + path));

    // Without this the success message from the first save would still be captured and fail the
    // check below.
    log.Clear();
    // The parent folders don't exist, so the save must report an error that names the path.
    Sys::SaveTextureAsPNG(t, (dir / "no" / "such" / "folder.png").string());
    EXPECT_FALSE(log.Contains("was saved as"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "folder.png"));
}
