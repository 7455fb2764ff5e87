// Sys: the math, geometry, colour, text and pointer helpers that no flow of the game calls.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Renderer.h"
#include "util/Sys.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDeg = kPi / 180.f;

float Clamp01(float x) {
    return std::clamp(x, 0.f, 1.f);
}

// The cosine ease of SmoothLerp.
float SmoothFactor(float t) {
    // Moves the sine argument from -pi/2 to pi/2 and rescales -1..1 to 0..1, so t = 0.25 gives
    // about 0.146 and t = 0.5 gives 0.5. The outer clamp removes rounding overshoot.
    return Clamp01((std::sin(kPi * Clamp01(t) - kPi / 2) + 1) / 2);
}

template <class Point>
glm::vec2 AlongPolyline(std::span<const Point> points, float distance, bool fraction) {
    const size_t n = points.size();
    if (n == 1) return glm::vec2(points[0]);
    float total = 0;
    for (size_t i = 1; i < n; ++i) total += glm::distance(glm::vec2(points[i - 1]), glm::vec2(points[i]));
    if (total < 0.001f) return glm::vec2(points[0]);
    const float target = fraction ? Clamp01(distance) * total : distance;
    float walked = 0;
    for (size_t i = 1; i < n; ++i) {
        const glm::vec2 a(points[i - 1]), b(points[i]);
        const float length = glm::distance(a, b);
        // Repeated points make segments of length 0, which would divide by zero below.
        if (length <= 0) continue;
        // The last segment takes whatever distance is left, and the clamp then holds an overlong
        // distance at the end point. A negative distance is held at the start in the same way.
        if (walked + length >= target || i == n - 1)
            return a + (b - a) * std::clamp((target - walked) / length, 0.f, 1.f);
        walked += length;
    }
    // Reached when the line ends in a repeated point and the target was not met earlier, because
    // the skip above also passes over the last segment.
    return glm::vec2(points[n - 1]);
}

// Takes an untyped pointer so that the point and object lists share one check. The size is passed
// separately because callers cannot ask a null list for it; they send 0 then.
bool CheckWaypoints(const void* points, size_t size) {
    if (!points) {
        Log::Warning("Waypoints2D | Points is Null");
        return false;
    }
    if (size == 0) {
        Log::Warning("Waypoints2D | Points Length is 0");
        return false;
    }
    return true;
}

std::vector<glm::vec2> PositionsOf(const std::vector<GameObject*>& objects) {
    std::vector<glm::vec2> out;
    out.reserve(objects.size());
    // A null object still adds an entry, so the number and order of the waypoints stay those of
    // the input.
    for (GameObject* o : objects) out.push_back(o ? glm::vec2(o->transform()->position()) : glm::vec2(0.f));
    return out;
}

std::string TwoDigits(long long v) {
    return (v <= 9 ? "0" : "") + std::to_string(v);
}

}  // namespace

float Sys::MathDist(float a, float b) {
    return std::abs(b - a);
}

float Sys::SmoothLerp(float a, float b, float t) {
    return a + (b - a) * SmoothFactor(t);
}

float Sys::SmoothLerpIN(float a, float b, float t) {
    // Uses the rising quarter of the sine from -pi/2 to 0, which starts slowly: halfway through t
    // only about 0.293 of the way is covered.
    return a + (b - a) * Clamp01(std::sin(kPi / 2 * Clamp01(t) - kPi / 2) + 1);
}

float Sys::SmoothLerpOUT(float a, float b, float t) {
    // Uses the quarter from 0 to pi/2, which starts fast: halfway through t about 0.707 of the way
    // is covered.
    return a + (b - a) * Clamp01(std::sin(kPi / 2 * Clamp01(t)));
}

glm::vec2 Sys::Vector2SLerp(glm::vec2 a, glm::vec2 b, float t) {
    return a + (b - a) * SmoothFactor(t);
}
glm::vec3 Sys::Vector3SLerp(glm::vec3 a, glm::vec3 b, float t) {
    return a + (b - a) * SmoothFactor(t);
}

float Sys::WavePingPongLerp(float a, float b, float t) {
    const float u = Clamp01(t);
    const float p = a + (b - a) * u, q = b + (a - b) * u;
    return 2 * (p + (q - p) * u);
}

glm::vec2 Sys::GetCurvePoint(glm::vec2 a, glm::vec2 b, glm::vec2 c, float t) {
    return Wave2DLerp(a, b, c, t);
}

glm::vec2 Sys::GetCurvePointSimple(glm::vec2 p0, glm::vec2 p1, glm::vec2 p2, float t) {
    const float u = Clamp01(t);
    // p1 only pulls the curve and is generally not on it. With 0, 1, 0 on one axis and t = 0.5
    // this gives 0.5, where GetCurvePoint would pass through 1.
    return (1 - u) * (1 - u) * p0 + 2 * (1 - u) * u * p1 + u * u * p2;
}

float Sys::Vector2_InverseLerp(glm::vec2 a, glm::vec2 b, glm::vec2 value) {
    const glm::vec2 ab = b - a;
    const float d = glm::dot(ab, ab);
    // Projects value onto the line through a and b, so any sideways offset drops out. For a = (0,
    // 0), b = (4, 0) and value (6, 3) the result is 24 / 16 = 1.5.
    return d > 0 ? glm::dot(ab, value - a) / d : 0.f;
}

float Sys::Vector3_InverseLerp(glm::vec3 a, glm::vec3 b, glm::vec3 value) {
    const glm::vec3 ab = b - a;
    const float d = glm::dot(ab, ab);
    return d > 0 ? glm::dot(ab, value - a) / d : 0.f;
}

float Sys::SmoothStep(float a, float b, float x) {
    // The equal case is decided first to avoid dividing by zero. Reversed edges work as well: a =
    // 10, b = 0, x = 7.5 gives u = 0.25 and a result of 0.15625.
    const float u = a == b ? (x < a ? 0.f : 1.f) : Clamp01((x - a) / (b - a));
    return u * u * (3 - 2 * u);
}

float Sys::MaxAbs(float a, float b) {
    // On equal magnitudes b wins, so (3, -3) gives -3.
    return std::abs(a) > std::abs(b) ? a : b;
}
glm::vec3 Sys::Abs(glm::vec3 v) {
    return glm::abs(v);
}
glm::vec2 Sys::Abs(glm::vec2 v) {
    return glm::abs(v);
}

float Sys::GetArrayDistance(std::span<const glm::vec3> points) {
    float sum = 0;
    for (size_t i = 1; i < points.size(); ++i) sum += glm::distance(points[i - 1], points[i]);
    return sum;
}

float Sys::GetArrayDistance(std::span<const glm::vec2> points) {
    float sum = 0;
    for (size_t i = 1; i < points.size(); ++i) sum += glm::distance(points[i - 1], points[i]);
    return sum;
}

glm::vec2 Sys::Waypoints2DLerp01(const std::vector<glm::vec2>* points, float t) {
    if (!CheckWaypoints(points, points ? points->size() : 0)) return {0, 0};
    return AlongPolyline(std::span<const glm::vec2>(*points), t, true);
}

glm::vec2 Sys::Waypoints2DLerp01(const std::vector<GameObject*>* points, float t) {
    if (!CheckWaypoints(points, points ? points->size() : 0)) return {0, 0};
    const auto positions = PositionsOf(*points);
    return AlongPolyline(std::span<const glm::vec2>(positions), t, true);
}

glm::vec2 Sys::Waypoints2DLerp(const std::vector<glm::vec2>* points, float d) {
    if (!CheckWaypoints(points, points ? points->size() : 0)) return {0, 0};
    return AlongPolyline(std::span<const glm::vec2>(*points), d, false);
}

glm::vec2 Sys::Waypoints2DLerp(const std::vector<GameObject*>* points, float d) {
    if (!CheckWaypoints(points, points ? points->size() : 0)) return {0, 0};
    const auto positions = PositionsOf(*points);
    return AlongPolyline(std::span<const glm::vec2>(positions), d, false);
}

glm::vec2 Sys::PointOnCircle(float angle, float radius, glm::vec2 centre) {
    return centre + radius * glm::vec2(std::sin(angle * kDeg), std::cos(angle * kDeg));
}

glm::vec2 Sys::AngleToVector2(float angle) {
    const glm::vec2 v(std::sin(angle * kDeg), std::cos(angle * kDeg));
    const float length = glm::length(v);
    // An infinite or NaN angle makes the length NaN, which fails this comparison and gives the
    // zero vector.
    return length > 0.00001f ? v / length : glm::vec2(0.f);
}

glm::vec2 Sys::Vector2Rotate(glm::vec2 v, float degrees) {
    const float c = std::cos(degrees * kDeg), s = std::sin(degrees * kDeg);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

glm::vec2 Sys::Vector2Center(glm::vec2 a, glm::vec2 b) {
    return (a + b) / 2.f;
}

glm::vec2 Sys::Vector2Straight(glm::vec2 vec, bool abs) {
    const float length = glm::length(vec);
    const glm::vec2 n = length > 0 ? vec / length : glm::vec2(0.f);
    // Ties go to the y axis, and so does a zero vector, which ends as (0, 1) because a zero
    // component counts as positive below. (-3, 1) gives (-1, 0).
    glm::vec2 axis = std::abs(n.x) > std::abs(n.y) ? glm::vec2(1, 0) : glm::vec2(0, 1);
    if (!abs) {
        axis.x *= vec.x >= 0 ? 1.f : -1.f;
        axis.y *= vec.y >= 0 ? 1.f : -1.f;
    }
    return axis;
}

// Measures the turn made at p1, not the inner angle of the corner: going straight on is 0, and (0,
// 0), (1, 0), (1, 1) gives 90. The result carries no sign, so left and right turns look alike.
float Sys::AnglePoints(glm::vec2 p0, glm::vec2 p1, glm::vec2 p2) {
    const glm::vec2 a = p1 - p0, b = p2 - p1;
    const double lengths = double(glm::length(a)) * double(glm::length(b));
    if (lengths < 1e-15) return 0.f;
    // Rounding can push the quotient slightly past 1 for parallel segments, and acos would then
    // return NaN.
    const double cosine = std::clamp(double(glm::dot(a, b)) / lengths, -1.0, 1.0);
    return float(std::acos(cosine) * 57.29578);
}

float Sys::NormalizeAngle(float a) {
    // Subtracts whole turns: 190 gives floor(370 / 360) = 1 and so -170, while 180 itself becomes
    // -180.
    return a - 360.f * std::floor((a + 180.f) / 360.f);
}

float Sys::StepAngle(float angle, float step) {
    if (step == 0) return angle;
    // Under the default rounding mode, with a step of 30, both 45 (1.5 steps) and 75 (2.5 steps)
    // become 60.
    return std::nearbyint(angle / step) * step;
}

int Sys::StepAngle(int angle, int step) {
    if (step == 0) return angle;
    // The division is done in double because integer division would drop the fraction before it
    // could be rounded.
    return int(std::nearbyint(double(angle) / double(step))) * step;
}

float Sys::Map(float val, float inMin, float inMax, float outMin, float outMax, bool clamp) {
    if (inMax == inMin) return outMin;
    float u = (val - inMin) / (inMax - inMin);
    // Without the clamp the mapping extrapolates: 15 from 0..10 to 0..100 gives 150, and with it
    // 100.
    if (clamp) u = Clamp01(u);
    return outMin + u * (outMax - outMin);
}

glm::vec4 Sys::RGB(float r, float g, float b) {
    return RGBA(r, g, b, 255.f);
}

glm::vec4 Sys::RGBA(float r, float g, float b, float a) {
    auto c = [](float v) { return std::clamp(v, 0.f, 255.f) / 255.f; };
    return {c(r), c(g), c(b), c(a)};
}

// Compares which side of each edge p lies on, so either winding order works for points inside. A
// border point produces a 0, which counts as positive, so it belongs to a counter-clockwise
// triangle but not to a clockwise one.
bool Sys::PointInTriangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
    auto cross = [](glm::vec2 u, glm::vec2 v) { return u.x * v.y - u.y * v.x; };
    const bool s1 = cross(a - p, b - a) >= 0, s2 = cross(b - p, c - b) >= 0, s3 = cross(c - p, a - c) >= 0;
    return s1 == s2 && s2 == s3;
}

std::string Sys::NormalizeBigNumber(std::string_view text) {
    std::string out;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        // A space goes in where the characters left, including this one, are a multiple of three.
        // The i > 0 test keeps "123" from starting with a space.
        if (i > 0 && (n - i) % 3 == 0) out += ' ';
        out += text[i];
    }
    return out;
}

std::string Sys::TimeFormat(float seconds) {
    const double s0 = seconds;
    const long long m = (long long)std::floor(s0 / 60);
    const long long s = (long long)std::floor(s0 - 60.0 * double(m));
    // Hundredths are counted over the whole time and the full minutes and seconds are then taken
    // off: 65.25 gives 6525 - 500 - 6000 = 25. Minutes are not wrapped into hours, so they can
    // grow past two digits.
    const long long h = (long long)std::floor(100.0 * s0) - 100 * s - 6000 * m;
    return TwoDigits(m) + ":" + TwoDigits(s) + ":" + TwoDigits(h);
}

int Sys::RandomSign() {
    return Random::value() < 0.5f ? -1 : 1;
}

bool Sys::RandomBool() {
    return Random::Range(0, 1000000) > 499999;
}

// Looks the camera up again on each call and keeps no cached pointer. The result is null without a
// current scene or without cameras, so the helpers below each carry a fallback.
Camera* Sys::MainCamera() {
    Scene* scene = Scene::Current();
    if (!scene) return nullptr;
    const std::vector<Camera*> cameras = Camera::AllCameras(*scene);
    for (Camera* c : cameras)
        if (c->gameObject()->name == "Main Camera") return c;
    return cameras.empty() ? nullptr : cameras.front();
}

glm::vec2 Sys::MouseWorldPos(bool snap) {
    const Camera* camera = MainCamera();
    const float size = camera ? camera->orthographicSize : 5.f;
    const glm::vec2 screen{float(Screen::width()), float(Screen::height())};
    glm::vec2 p = (Input::mousePosition() - screen / 2.f) / (2.f * screen.y / size);
    // Multiplying by 4 makes quarter units whole numbers for the rounding: 0.3 becomes 1.2, then
    // 1, then 0.25.
    if (snap) p = {std::nearbyint(p.x * 4) / 4, std::nearbyint(p.y * 4) / 4};
    return p;
}

glm::vec2 Sys::MouseToWorldOrthographic(glm::vec2 m, float o) {
    const Camera* camera = MainCamera();
    const glm::vec2 at = camera ? glm::vec2(camera->transform()->position()) : glm::vec2(0.f);
    // The delta is measured from the centre of the view, so adding the camera position makes it a
    // world point.
    return at + MouseToWorldOrthographicDelta(m, o);
}

glm::vec2 Sys::MouseToWorldOrthographicDelta(glm::vec2 m, float o) {
    const Camera* camera = MainCamera();
    const float aspect = camera ? camera->aspect() : 1.f;
    // The lower bound of 1 keeps the divisions below defined when the screen reports no size.
    const float w = float(std::max(Screen::width(), 1)), h = float(std::max(Screen::height(), 1));
    // Maps pixel 0 to minus the half extent and the full width or height to plus it, with o as the
    // half height. On a 1600 x 800 screen with aspect 2 and o = 5, the pixel (1200, 400) gives (5,
    // 0).
    return {aspect * (m.x / w * o) * 2 - aspect * o, m.y / h * o * 2 - o};
}

glm::vec3 Sys::ParseVector3(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Runs one step past the end so that the last part is stored too. A trailing comma therefore
    // adds an empty part, and "1,2," fails on it.
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == ',') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    glm::vec3 out(0.f);
    bool ok = parts.size() == 3;
    for (size_t i = 0; ok && i < 3; ++i) {
        std::string_view p = parts[i];
        while (!p.empty() && std::isspace((unsigned char)p.front())) p.remove_prefix(1);
        while (!p.empty() && std::isspace((unsigned char)p.back())) p.remove_suffix(1);
        // from_chars does not accept a leading plus sign, so it is removed first.
        if (!p.empty() && p.front() == '+') p.remove_prefix(1);
        float v = 0;
        const auto [end, error] = std::from_chars(p.data(), p.data() + p.size(), v);
        // The number must use up the whole part, so "1x" is refused although from_chars reads the
        // 1.
        ok = error == std::errc() && end == p.data() + p.size() && !p.empty();
        out[int(i)] = v;
    }
    if (!ok) {
        Log::Error("Vector3 Parse Error");
        return glm::vec3(0.f);
    }
    return out;
}

glm::vec4 Sys::Color_MoveTowards(glm::vec4 current, glm::vec4 target, float maxDelta) {
    const glm::vec4 d = target - current;
    const float distance = glm::length(d);
    // Returning the target exactly avoids overshoot and, for equal colours, a division by zero. A
    // negative maxDelta never stops here unless the colours are equal, and moves the colour away
    // from the target.
    if (distance == 0 || (maxDelta >= 0 && distance <= maxDelta)) return target;
    return current + d / distance * maxDelta;
}

float Sys::GetCameraFadeVolume(const Transform& transform, float fadeStart) {
    const Camera* camera = MainCamera();
    const glm::vec2 at = camera ? glm::vec2(camera->transform()->position()) : glm::vec2(0.f);
    const float d = glm::distance(glm::vec2(transform.position()), at);
    // The factor 0.1 spreads the fade over 10 units: with fadeStart 20, a distance of 25 gives 0.5
    // and so a volume of 0.5. Without a camera the distance is taken from the origin.
    const float fade = (d - fadeStart) * 0.1f;
    if (fade < 0) return 1.f;
    return 1.f - std::min(fade, 1.f);
}
