// Small stateless helpers shared across the game: the bool rule of the preferences store, a curve through
// a middle point, the MD5 digest and the installation identifier. The UI hit tests live with the UI
// toolkit.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>
#include <vector>

class RectTransform;
class Canvas;
class Texture2D;

struct Sys {
    // A bool as the preferences store keeps it: 1 or 0.
    static int BoolToInt(bool value) { return value ? 1 : 0; }
    // A stored int read as a bool: only values greater than 0 are true (so -1 is false).
    static bool IntToBool(int value) { return value > 0; }

    // The quadratic curve from a (t = 0) to c (t = 1) that passes through b at t = 0.5; t is clamped to
    // 0..1. Per component for the vector forms.
    static float WaveLerp(float a, float b, float c, float t);
    static glm::vec2 Wave2DLerp(glm::vec2 a, glm::vec2 b, glm::vec2 c, float t);
    static glm::vec3 Wave3DLerp(glm::vec3 a, glm::vec3 b, glm::vec3 c, float t);

    // MD5 digest of the text's bytes (UTF-8) as 32 lower-case hexadecimal digits; empty (with an error
    // line) if the digest is unavailable.
    static std::string MD5(std::string_view text);

    // A new installation identifier: the MD5 of 8 upper-case hex digits of a random 32-bit value followed by
    // 16 upper-case hex digits of the UTC tick count, so 32 lower-case hex digits.
    static std::string GenerateUniqueID();

    // Hit test of UI rectangles (SysUI.cpp): true when the screen point (drawable pixels, origin
    // bottom-left) lies inside the rectangle (left and bottom edges in, right and top edges out) and every
    // object from the rectangle up to, not including, the top of its hierarchy is active itself. The array
    // forms are true when any rectangle hits. Without a surface the screen point serves as the world point
    // directly, which for the game's overlay surface is the same thing.
    static bool UIIntersects(RectTransform* rt, glm::vec2 screenPoint, Canvas* canvas);
    static bool UIIntersects(const std::vector<RectTransform*>& rts, glm::vec2 screenPoint, Canvas* canvas);
    static bool UIIntersects(RectTransform* rt, glm::vec2 screenPoint);
    static bool UIIntersects(const std::vector<RectTransform*>& rts, glm::vec2 screenPoint);

    // Encodes the texture as PNG and writes it to `fullPath` (replacing a file there), then logs the size in
    // KiB (rounded down), "Kb was saved as: " and the path. When it cannot be written: an error line only.
    static void SaveTextureAsPNG(const Texture2D& texture, const std::string& fullPath);
};
