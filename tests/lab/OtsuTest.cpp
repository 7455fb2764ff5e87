// Otsu binarisation: the threshold of a hand-computed histogram and the textures of both binarisers.
#include <gtest/gtest.h>

#include "lab/OtsuThreshold.h"
#include "lab/OtsuThresholdComponent.h"
#include "platform/Renderer.h"

namespace {

// A picture of grey levels given as bytes, one per pixel, in rows of `width`.
std::shared_ptr<Texture2D> Grey(const std::vector<int>& levels, int width) {
    auto t = Texture2D::Create(width, int(levels.size()) / width, TextureFormat::RGBA8);
    for (size_t i = 0; i < levels.size(); ++i) {
        const float v = float(levels[i]) / 255.f;
        t->SetPixel(int(i) % width, int(i) / width, {v, v, v, 1});
    }
    return t;
}

}  // namespace

TEST(OtsuThreshold, ThresholdOfAHandComputedHistogram) {
    // Two pixels at 10, one at 50, three at 200 (total 6, sum 670):
    //   i = 10: wB 2, means 10 and 162.5, variance 2 * 4 * 152.5^2 = 186050
    //   i = 50: wB 3, means 23.33 and 200, variance 3 * 3 * 176.67^2 = 280900 (the largest)
    //   i = 200: wB = total, the walk stops.
    OtsuThreshold::Histogram h{};
    h[10] = 2;
    h[50] = 1;
    h[200] = 3;
    EXPECT_EQ(OtsuThreshold::OtsuThresholdValue(h), 50);
    // The first level of a plateau wins: nothing between 50 and 200 changes the variance.
    OtsuThreshold::Histogram two{};
    two[20] = 4;
    two[220] = 4;
    EXPECT_EQ(OtsuThreshold::OtsuThresholdValue(two), 20);
}

TEST(OtsuThreshold, APictureOfOneGreyLevelOrNoneHasThresholdZero) {
    OtsuThreshold::Histogram one{};
    one[128] = 100;
    EXPECT_EQ(OtsuThreshold::OtsuThresholdValue(one), 0);
    EXPECT_EQ(OtsuThreshold::OtsuThresholdValue(OtsuThreshold::Histogram{}), 0);
}

TEST(OtsuThreshold, HistogramCountsEveryByteLevelOfRed) {
    auto t = Grey({0, 1, 127, 128, 254, 255, 255, 128}, 4);
    const auto h = OtsuThreshold::CalculateHistogram(*t);
    for (int level : {0, 1, 127, 254}) EXPECT_EQ(h[size_t(level)], 1) << level;
    EXPECT_EQ(h[128], 2);
    EXPECT_EQ(h[255], 2);
}

TEST(OtsuThreshold, BinarisesAColourPictureAboveItsThreshold) {
    // Dark red and bright yellow: grey 0.299 * 0.4 = 0.12 and 0.299 + 0.587 = 0.886.
    auto t = Texture2D::Create(2, 2, TextureFormat::RGBA8);
    t->SetPixel(0, 0, {0.4f, 0, 0, 1});
    t->SetPixel(1, 0, {1, 1, 0, 1});
    t->SetPixel(0, 1, {0.4f, 0, 0, 1});
    t->SetPixel(1, 1, {1, 1, 0, 1});
    OtsuThreshold otsu;
    auto grey = otsu.ConvertToGrayscale(*t);
    EXPECT_NEAR(grey->GetPixel(1, 0).g, 0.886f, 1.f / 255);
    EXPECT_EQ(grey->GetPixel(0, 0).a, 1.f);
    auto out = otsu.ApplyOtsuThreshold(t.get());
    EXPECT_EQ(out->GetPixel(0, 0), glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(out->GetPixel(1, 1), glm::vec4(1, 1, 1, 1));
    // Strictly above: a level equal to the threshold is black.
    auto same = otsu.BinarizeImage(*Grey({100, 101}, 2), 100);
    EXPECT_EQ(same->GetPixel(0, 0).r, 0.f);
    EXPECT_EQ(same->GetPixel(1, 0).r, 1.f);
    EXPECT_EQ(otsu.ApplyOtsuThreshold(nullptr), nullptr);
}

TEST(OtsuThreshold, TheComponentMakesItsTexturesWithoutMipsAndWithPointFiltering) {
    auto t = Grey({10, 200}, 2);
    OtsuThreshold plain;
    OtsuThresholdComponent component;
    for (auto made : {plain.ConvertToGrayscale(*t), plain.BinarizeImage(*t, 50)}) {
        EXPECT_TRUE(made->hasMipChain());
        EXPECT_EQ(made->filterMode, FilterMode::Bilinear);
        EXPECT_EQ(made->format(), TextureFormat::RGBA8);
    }
    for (auto made : {component.ConvertToGrayscale(*t), component.BinarizeImage(*t, 50)}) {
        EXPECT_FALSE(made->hasMipChain());
        EXPECT_EQ(made->filterMode, FilterMode::Point);
    }
    EXPECT_EQ(component.ApplyOtsuThreshold(t.get())->GetPixel(1, 0).r, 1.f);
}
