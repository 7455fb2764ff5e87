// Array and list helpers shared by the game (static, stateless).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/Random.h"
#include "platform/Renderer.h"
#include "util/Range.h"

class AudioClip;
class Camera;
class GameObject;
class Material;
class Mesh;
class RenderTexture;
class Texture;
class Texture2D;
class Transform;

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

    // --- Further helpers (ExtensionMethodUncalled.cpp and below): members the game's flows do not call.

    // Local space of the object ("self") or world space.
    enum class Space { Self, World };

    // The element at a uniform random index. An empty list gives a value-initialised element (nullptr for
    // the pointer forms: scene objects, clips, sprites) rather than reading past the end.
    template <typename T>
    static T GetRandom(std::span<const T> list) {
        if (list.empty()) return T{};
        return list[size_t(Random::Range(0, int(list.size())))];
    }
    template <typename T>
    static T GetRandom(const std::vector<T>& list) {
        return GetRandom(std::span<const T>(list));
    }
    // In place, as the arrays of objects, clips and sprites are shuffled: for a = count down to 1, swap
    // element a - 1 with the one at floor(random fraction * a) (kept below a: the fraction may be 1).
    template <typename T>
    static void Shuffle(std::span<T> array) {
        for (size_t a = array.size(); a >= 1; --a) {
            const size_t j = std::min(size_t(Random::value() * float(a)), a - 1);
            std::swap(array[a - 1], array[j]);
        }
    }
    // In place, as lists are: for i from 0 to count - 2, swap element i with one at a random index
    // i..count-1.
    template <typename T>
    static void Shuffle(std::vector<T>& list) {
        for (size_t i = 0; i + 1 < list.size(); ++i)
            std::swap(list[i], list[size_t(Random::Range(int(i), int(list.size())))]);
    }
    template <typename T>
    static std::vector<T> Copy(std::span<const T> array) {
        return std::vector<T>(array.begin(), array.end());
    }
    // Reverses in place (the int form also returns the array).
    static std::vector<int>& Reverse(std::vector<int>& array) {
        std::reverse(array.begin(), array.end());
        return array;
    }
    static void Reverse(std::span<float> array) { std::reverse(array.begin(), array.end()); }
    static void Reverse(std::span<glm::vec2> array) { std::reverse(array.begin(), array.end()); }
    // Stores the object in the first empty slot; a full array is left as it is.
    template <typename T>
    static void Add(std::span<T*> array, T* object) {
        for (T*& slot : array)
            if (!slot) {
                slot = object;
                return;
            }
    }
    // (1, 0) or (-1, 0) by the sign of x when |x| > |y|, else (0, 1) when y > 0, (0, -1) otherwise.
    static glm::vec2 ClampDirection(glm::vec2 v);
    // Destroys every direct child object (at the end of the frame, as every destruction).
    static void DestroyAllChildren(Transform* transform);
    // Mesh helpers on an object with a MeshRenderer (no mesh: the object's position, or an empty Range).
    static glm::vec3 GetBarycenter(const GameObject* object, Space space);
    static Range WidthRange(const GameObject* object, Space space);
    static Range HeightRange(const GameObject* object, Space space);
    // The highest point where an edge of the outline (consecutive vertices, the last joined to the first)
    // crosses the vertical line through target.x strictly; relative to the object for Space::Self; with
    // no crossing, the object's position.
    static glm::vec2 ClosestVerticalPoint(const GameObject* object, glm::vec2 target, Space space);
    static void SetPivotOffset(Mesh& mesh, glm::vec2 offset);
    static void SetPivotOffset(Mesh& mesh, glm::vec3 offset);
    // For each sample frame k of the clip: samples[k] = (samples[k] + the frame's channels offset ..
    // channels - 1) / channels. As many frames as both hold.
    static void GetDataMono(const AudioClip& clip, std::span<float> samples, int offset);
    // 2 atan(tan(vertical fov / 2) aspect), degrees.
    static float HorizontalFOV(const Camera& camera);
    // A new texture of the target's size and that format filled from the whole target, uploaded. The
    // render target that was current before is current again afterwards.
    static std::shared_ptr<Texture2D> ToTexture2D(RenderTexture& target, TextureFormat format, bool mipChain,
                                                  WrapMode wrapMode);
    // "_Params" = (width, height, offset, 0); the texture copied into a pooled target of its size, then
    // `iterations` times drawn through the material into a second target and back. The result's alpha
    // channel comes back as a single-channel 8-bit texture (R8) with clamped wrap.
    static std::shared_ptr<Texture2D> BlurTexture(const std::shared_ptr<Texture>& texture, Material& material,
                                                  float offset, int iterations);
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
