/*
 * Turns an image into pure black and white with a threshold chosen from its own brightness
 * distribution. The image is first made grey, its 256 levels are counted, and the level that best
 * separates dark from bright then decides each pixel. Later steps read only the red byte, which
 * suffices because the grey image has equal colour channels.
 */
#include "lab/OtsuThreshold.h"

#include "platform/Renderer.h"

std::shared_ptr<Texture2D> OtsuThreshold::NewTexture(int width, int height) const {
    auto t = Texture2D::Create(width, height, TextureFormat::RGBA8, mipChain_);
    if (pointFilter_) t->filterMode = FilterMode::Point;
    return t;
}

std::shared_ptr<Texture2D> OtsuThreshold::ApplyOtsuThreshold(const Texture2D* inputTexture) {
    if (!inputTexture) return nullptr;
    auto grey = ConvertToGrayscale(*inputTexture);
    const int threshold = OtsuThresholdValue(CalculateHistogram(*grey));
    return BinarizeImage(*grey, threshold);
}

std::shared_ptr<Texture2D> OtsuThreshold::ConvertToGrayscale(const Texture2D& inputTexture) {
    auto out = NewTexture(inputTexture.width(), inputTexture.height());
    for (int y = 0; y < inputTexture.height(); ++y)
        for (int x = 0; x < inputTexture.width(); ++x) {
            const glm::vec4 c = inputTexture.GetPixel(x, y);
            // The weights sum to 1, so white stays at 1 and grey input keeps its level.
            const float g = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
            out->SetPixel(x, y, {g, g, g, 1.f});
        }
    out->Apply();
    return out;
}

OtsuThreshold::Histogram OtsuThreshold::CalculateHistogram(const Texture2D& image) {
    Histogram h{};
    const auto bytes = image.data();
    const int bpp = BytesPerPixel(image.format());
    // The stored byte is the red level times 255 exactly; reading it back through a float could land a
    // hair below the whole number and drop into the bin beneath.
    for (size_t i = 0; i + size_t(bpp) <= bytes.size(); i += size_t(bpp)) ++h[bytes[i]];
    return h;
}

// Tries each level as the top of the dark class and keeps the one with the largest between-class
// variance, up to a constant factor. With 2 pixels at 10 and 2 at 200, level 10 scores 2 * 2 * 190
// * 190 = 144400; levels 11 to 199 only tie, so the result is 10.
int OtsuThreshold::OtsuThresholdValue(const Histogram& histogram) {
    long long total = 0;
    double totalSum = 0;
    for (int i = 0; i < 256; ++i) {
        total += histogram[size_t(i)];
        totalSum += double(i) * histogram[size_t(i)];
    }
    long long wB = 0;
    double sB = 0;
    float best = 0;
    int threshold = 0;
    for (int i = 0; i < 256; ++i) {
        wB += histogram[size_t(i)];
        sB += double(i) * histogram[size_t(i)];
        // Skips levels below the darkest pixel, where the dark class is empty and its mean would
        // divide by 0.
        if (wB == 0) continue;
        // From here the bright class is empty. An image of a single level stops here at once and
        // keeps threshold 0.
        if (wB == total) break;
        const long long wF = total - wB;
        const float mB = float(sB / double(wB));
        const float mF = float((totalSum - sB) / double(wF));
        const float d = mB - mF;
        const float between = float(wB) * float(wF) * d * d;
        // The strict comparison keeps the lowest of several equally good levels.
        if (between > best) {
            best = between;
            threshold = i;
        }
    }
    return threshold;
}

std::shared_ptr<Texture2D> OtsuThreshold::BinarizeImage(const Texture2D& image, int threshold) {
    auto out = NewTexture(image.width(), image.height());
    const auto bytes = image.data();
    const int bpp = BytesPerPixel(image.format());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int red = bytes[(size_t(y) * size_t(image.width()) + size_t(x)) * size_t(bpp)];
            // A pixel equal to the threshold turns black, matching the search, which counts level
            // i in the dark class.
            const float v = red > threshold ? 1.f : 0.f;
            out->SetPixel(x, y, {v, v, v, 1.f});
        }
    out->Apply();
    return out;
}
