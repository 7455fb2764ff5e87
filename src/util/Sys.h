// Small stateless helpers shared across the game: the bool rule of the preferences store, a curve through
// a middle point, the MD5 digest and the installation identifier. The UI hit tests live with the UI
// toolkit.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>
#include <span>

class RectTransform;
class Canvas;
class Texture2D;
class Camera;
class GameObject;
class Transform;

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

    // --- Further helpers (SysMath.cpp, SysPrefs.cpp): members the game's flows do not call. Angles are in
    // degrees; clamp01 is a clamp to 0..1; vectors are 2D unless marked 3D.

    static float MathDist(float a, float b);
    // Cosine ease in and out, sine ease in, sine ease out between a and b (t clamped).
    static float SmoothLerp(float a, float b, float t);
    static float SmoothLerpIN(float a, float b, float t);
    static float SmoothLerpOUT(float a, float b, float t);
    static glm::vec2 Vector2SLerp(glm::vec2 a, glm::vec2 b, float t);
    static glm::vec3 Vector3SLerp(glm::vec3 a, glm::vec3 b, float t);
    // Twice the quadratic Bezier through a, b, a at clamp01(t).
    static float WavePingPongLerp(float a, float b, float t);
    // The curve of Wave3DLerp for 2D points.
    static glm::vec2 GetCurvePoint(glm::vec2 a, glm::vec2 b, glm::vec2 c, float t);
    // Quadratic Bezier with control point p1, t clamped.
    static glm::vec2 GetCurvePointSimple(glm::vec2 p0, glm::vec2 p1, glm::vec2 p2, float t);
    // dot(b - a, value - a) / |b - a|^2, not clamped; 0 when a == b.
    static float Vector2_InverseLerp(glm::vec2 a, glm::vec2 b, glm::vec2 value);
    static float Vector3_InverseLerp(glm::vec3 a, glm::vec3 b, glm::vec3 value);
    // u^2 (3 - 2u) with u = clamp01((x - a) / (b - a)); a == b gives 0 below a and 1 from a on.
    static float SmoothStep(float a, float b, float x);
    // a when |a| > |b|, else b.
    static float MaxAbs(float a, float b);
    static glm::vec3 Abs(glm::vec3 v);
    static glm::vec2 Abs(glm::vec2 v);
    // Sum of the distances between consecutive points (0 for fewer than two).
    static float GetArrayDistance(std::span<const glm::vec3> points);
    static float GetArrayDistance(std::span<const glm::vec2> points);
    // The point at the fraction clamp01(t) of the polyline's length. No points: a warning line and (0, 0);
    // one point: that point; a polyline shorter than 0.001: its first point. The object forms take the
    // objects' world x and y (a missing object counts as the origin).
    static glm::vec2 Waypoints2DLerp01(const std::vector<glm::vec2>* points, float t);
    static glm::vec2 Waypoints2DLerp01(const std::vector<GameObject*>* points, float t);
    // The same by a distance d along the polyline; the place within the segment reached is clamped to it.
    static glm::vec2 Waypoints2DLerp(const std::vector<glm::vec2>* points, float d);
    static glm::vec2 Waypoints2DLerp(const std::vector<GameObject*>* points, float d);
    // centre + radius (sin angle, cos angle): 0 points up, 90 to the right.
    static glm::vec2 PointOnCircle(float angle, float radius = 1.f, glm::vec2 centre = {0.f, 0.f});
    // (sin angle, cos angle) normalised; (0, 0) when its length is not above 0.00001.
    static glm::vec2 AngleToVector2(float angle);
    // v rotated counter-clockwise by the angle.
    static glm::vec2 Vector2Rotate(glm::vec2 v, float degrees);
    static glm::vec2 Vector2Center(glm::vec2 a, glm::vec2 b);
    // The axis nearest to vec, (1, 0) or (0, 1), each component with vec's sign unless `abs`.
    static glm::vec2 Vector2Straight(glm::vec2 vec, bool abs = false);
    // Angle between p1 - p0 and p2 - p1; 0 when a length is (nearly) 0.
    static float AnglePoints(glm::vec2 p0, glm::vec2 p1, glm::vec2 p2);
    // The same direction in [-180, 180).
    static float NormalizeAngle(float a);
    // The angle rounded to a multiple of step (halves to the even multiple); step 0 returns the angle.
    static float StepAngle(float angle, float step);
    static int StepAngle(int angle, int step);
    // outMin + u (outMax - outMin), u = (val - inMin) / (inMax - inMin), clamped to 0..1 with `clamp`;
    // an empty input range gives outMin.
    static float Map(float val, float inMin, float inMax, float outMin, float outMax, bool clamp = true);
    // Colours from 0..255 components (clamped), alpha 1 for RGB.
    static glm::vec4 RGB(float r, float g, float b);
    static glm::vec4 RGBA(float r, float g, float b, float a);
    // True when the three edge cross products have the same sign (0 counting as positive).
    static bool PointInTriangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c);
    // "1234567" -> "1 234 567": a space before every group of three characters from the right.
    static std::string NormalizeBigNumber(std::string_view text);
    // mm:ss:hh (minutes, seconds, hundredths), each with a leading 0 when 9 or less: 65.25 -> "01:05:25".
    static std::string TimeFormat(float seconds);
    static int RandomSign();
    static bool RandomBool();
    // The scene's main camera: the one on the object "Main Camera", else the first in drawing order.
    static Camera* MainCamera();
    // The pointer in world units of the main camera's orthographic view, from the screen centre;
    // `snap` rounds each coordinate to a multiple of 0.25 (halves to even).
    static glm::vec2 MouseWorldPos(bool snap);
    static glm::vec2 MouseToWorldOrthographic(glm::vec2 m, float o);
    static glm::vec2 MouseToWorldOrthographicDelta(glm::vec2 m, float o);
    // "x,y,z" with invariant-format floats; anything else: the error line "Vector3 Parse Error", (0, 0, 0).
    static glm::vec3 ParseVector3(std::string_view text);
    // Moves the colour as a 4-vector toward target by at most maxDelta.
    static glm::vec4 Color_MoveTowards(glm::vec4 current, glm::vec4 target, float maxDelta);
    // 1 within fadeStart of the main camera (x-y distance), fading to 0 over the next 10 units.
    static float GetCameraFadeVolume(const Transform& transform, float fadeStart = 20.f);

    // Preferences shortcuts (SysPrefs.cpp).
    static void SaveBool(std::string_view key, bool value);
    static bool LoadBool(std::string_view key);
    static void SaveInt(std::string_view key, int value);
    static int LoadInt(std::string_view key);
    static void SaveFloat(std::string_view key, float value);
    static float LoadFloat(std::string_view key);
    static void SaveVector2(std::string_view key, glm::vec2 value);
    static glm::vec2 LoadVector2(std::string_view key);
    static void SaveColor(std::string_view key, glm::vec4 value);
    static glm::vec4 LoadColor(std::string_view key);
    static void SaveBoolArray(std::string_view key, const std::vector<bool>& values);
    static std::vector<bool> LoadBoolArray(std::string_view key);
};
