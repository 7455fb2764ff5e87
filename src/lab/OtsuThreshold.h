// Image binarisation by Otsu's method: grey-scale conversion, a 256-bin histogram of the grey levels, the
// threshold that maximises the between-class variance, and a black-and-white picture. A plain class on
// CPU-side textures (Texture2D pixels); main thread, as every texture.
//
// The new textures are RGBA8 with a mip chain and bilinear filtering (the renderer's defaults). The
// histogram bins the red channel's 8-bit value, which for a grey picture is its grey level.
#pragma once

#include <array>
#include <memory>

class Texture2D;

class OtsuThreshold {
  public:
    using Histogram = std::array<int, 256>;

    // The four steps in one: grey scale, histogram, threshold, binarisation. Null input gives null.
    std::shared_ptr<Texture2D> ApplyOtsuThreshold(const Texture2D* inputTexture);

    // Grey = 0.299 r + 0.587 g + 0.114 b in every colour channel, alpha 1; uploaded.
    std::shared_ptr<Texture2D> ConvertToGrayscale(const Texture2D& inputTexture);
    static Histogram CalculateHistogram(const Texture2D& image);
    // The first level with the largest between-class variance (single precision), 0 when no level has a
    // positive one (a picture of one grey level, or an empty one).
    static int OtsuThresholdValue(const Histogram& histogram);
    // White where the red level is above the threshold, else black; uploaded.
    std::shared_ptr<Texture2D> BinarizeImage(const Texture2D& image, int threshold);

  protected:
    // How the new textures are made (OtsuThresholdComponent makes them without mips and with point
    // filtering).
    bool mipChain_ = true;
    bool pointFilter_ = false;

  private:
    std::shared_ptr<Texture2D> NewTexture(int width, int height) const;
};
