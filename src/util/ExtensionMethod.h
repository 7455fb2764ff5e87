// Array and list helpers shared by the game (static, stateless).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class Texture2D;

struct ExtensionMethod {
    // Rotates the array in place to the left by `offset`: new[i] = old[(offset + i) mod n], the modulo
    // taken as non-negative, so a negative offset rotates to the right. Nothing happens to an empty array.
    // The index is computed in 64-bit integers, exact for every offset.
    template <typename T>
    static void Shift(std::span<T> array, int64_t offset);
    template <typename T>
    static void Shift(std::vector<T>& array, int64_t offset) {
        Shift(std::span<T>(array), offset);
    }

    // A new list with the same values in the same order.
    template <typename T>
    static std::vector<T> ToList(std::span<const T> array) {
        return std::vector<T>(array.begin(), array.end());
    }
    static std::vector<float> ToList(const std::vector<float>& array) { return array; }

    // Texture helpers (ExtensionMethodTexture.cpp).
    // A new texture of the same size and pixel format with the same bytes, uploaded; it has a mip chain
    // only when the source has more than one mip level. Filtering and wrap mode stay at the defaults.
    static std::shared_ptr<Texture2D> CopyTexture(const Texture2D& texture);
    // Sets every pixel to (0, 0, 0, 0) and uploads without rebuilding the mip levels; returns the texture.
    static Texture2D& Clear(Texture2D& texture);
};

template <typename T>
void ExtensionMethod::Shift(std::span<T> array, int64_t offset) {
    const int64_t n = int64_t(array.size());
    if (n == 0) return;
    int64_t k = offset % n;
    if (k < 0) k += n;
    if (k == 0) return;
    std::vector<T> rotated;
    rotated.reserve(size_t(n));
    for (int64_t i = 0; i < n; ++i) rotated.push_back(std::move(array[size_t((k + i) % n)]));
    for (int64_t i = 0; i < n; ++i) array[size_t(i)] = std::move(rotated[size_t(i)]);
}
