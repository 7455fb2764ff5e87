// The helpers no flow of the game calls: Sys math, geometry, text, pointer and preference shortcuts,
// Range, and the list, mesh, clip, camera and render-target helpers of ExtensionMethod.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/AudioClip.h"
#include "platform/Headless.h"
#include "platform/HeadlessRenderer.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Random.h"
#include "platform/Renderer.h"
#include "support/TestEnv.h"
#include "util/ExtensionMethod.h"
#include "util/Range.h"
#include "util/Sys.h"

namespace {
void ExpectVec(glm::vec2 got, glm::vec2 want, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
}
}  // namespace

TEST(SysFurther, EasingAndInterpolationCurves) {
    struct Case {
        const char* name;
        float got, want;
    };
    // The calls run while the table is built, so the loop only compares numbers. The inverse lerps
    // project onto the segment and do not clamp: (3, 5) on (2, 0) gives 6 / 4 = 1.5, and the 3D
    // case gives -8 / 16 = -0.5. SmoothStep(0, 2, 0.5) has x = 0.25 and returns x * x * (3 - 2x) =
    // 0.15625.
    const Case cases[] = {
        {"MathDist", Sys::MathDist(3, -1), 4},
        {"SmoothLerp middle", Sys::SmoothLerp(10, 20, 0.5f), 15},
        {"SmoothLerp quarter", Sys::SmoothLerp(0, 1, 0.25f), (1 - std::cos(3.14159265f / 4)) / 2},
        {"SmoothLerp clamped", Sys::SmoothLerp(0, 1, 2), 1},
        {"SmoothLerpIN half", Sys::SmoothLerpIN(0, 1, 0.5f), 1 - std::cos(3.14159265f / 4)},
        {"SmoothLerpOUT half", Sys::SmoothLerpOUT(0, 1, 0.5f), std::sin(3.14159265f / 4)},
        {"SmoothLerpOUT below 0", Sys::SmoothLerpOUT(2, 4, -1), 2},
        // p = a + (b - a) t, q = b + (a - b) t: at t = 0.5 both are the middle; twice that.
        {"WavePingPongLerp", Sys::WavePingPongLerp(0, 1, 0.5f), 1},
        {"WavePingPongLerp start", Sys::WavePingPongLerp(1, 3, 0), 2},
        {"Vector2_InverseLerp", Sys::Vector2_InverseLerp({0, 0}, {2, 0}, {3, 5}), 1.5f},
        {"Vector3_InverseLerp", Sys::Vector3_InverseLerp({0, 0, 0}, {0, 0, 4}, {0, 1, -2}), -0.5f},
        {"SmoothStep", Sys::SmoothStep(0, 2, 0.5f), 0.15625f},
        {"SmoothStep empty range", Sys::SmoothStep(1, 1, 1), 1},
        {"MaxAbs", Sys::MaxAbs(-3, 2), -3},
        {"MaxAbs ties give b", Sys::MaxAbs(-2, 2), 2},
        {"Map", Sys::Map(5, 0, 10, 100, 200), 150},
        {"Map clamped", Sys::Map(20, 0, 10, 100, 200), 200},
        {"Map unclamped", Sys::Map(20, 0, 10, 100, 200, false), 300},
        {"Map empty range", Sys::Map(3, 1, 1, 7, 9), 7},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 1e-5) << c.name;
    ExpectVec(Sys::Vector2SLerp({0, 0}, {2, 4}, 0.5f), {1, 2});
    EXPECT_NEAR(Sys::Vector3SLerp({0, 0, 0}, {0, 0, 8}, 1).z, 8, 1e-6);
    // This curve passes through its middle point at t = 0.5.
    ExpectVec(Sys::GetCurvePoint({0, 0}, {1, 2}, {2, 0}, 0.5f), {1, 2});
    // Here the middle point is a Bezier control that only pulls the curve: 0.25 * (0, 0) + 0.5 *
    // (1, 2) + 0.25 * (2, 0) = (1, 1).
    ExpectVec(Sys::GetCurvePointSimple({0, 0}, {1, 2}, {2, 0}, 0.5f), {1, 1});
    // t is clamped to 1, which gives the end point.
    ExpectVec(Sys::GetCurvePointSimple({0, 0}, {1, 2}, {2, 0}, 7), {2, 0});
}

TEST(SysFurther, AnglesAndDirections) {
    // Angles on the circle start at the top and run clockwise: 90 degrees points right, so radius
    // 2 around (1, 1) gives (3, 1).
    ExpectVec(Sys::PointOnCircle(0), {0, 1});
    ExpectVec(Sys::PointOnCircle(90, 2, {1, 1}), {3, 1});
    ExpectVec(Sys::AngleToVector2(180), {0, -1});
    // Vector2Rotate turns the other way, counter-clockwise, so the two kinds of angle cannot be
    // mixed without a change of sign.
    ExpectVec(Sys::Vector2Rotate({1, 0}, 90), {0, 1});
    ExpectVec(Sys::Vector2Center({0, 2}, {4, 6}), {2, 4});
    // Keeps only the longer axis as a unit step with its sign; passing true drops the sign as
    // well.
    ExpectVec(Sys::Vector2Straight({-3, 1}), {-1, 0});
    ExpectVec(Sys::Vector2Straight({1, -3}), {0, -1});
    ExpectVec(Sys::Vector2Straight({1, -3}, true), {0, 1});
    // A tie goes to the vertical axis.
    ExpectVec(Sys::Vector2Straight({1, 1}), {0, 1});
    EXPECT_NEAR(Sys::AnglePoints({0, 0}, {1, 0}, {1, 1}), 90, 1e-4);
    // The result is the turn from the first leg to the second, so three points in a line give 0
    // and not 180.
    EXPECT_NEAR(Sys::AnglePoints({0, 0}, {1, 0}, {2, 0}), 0, 1e-4);
    EXPECT_EQ(Sys::AnglePoints({0, 0}, {0, 0}, {1, 1}), 0) << "no direction";
    // The same direction in [-180, 180).
    struct Angle {
        float in, want;
    };
    for (Angle a : {Angle{90, 90}, Angle{190, -170}, Angle{-190, 170}, Angle{180, -180}, Angle{720, 0}})
        EXPECT_NEAR(Sys::NormalizeAngle(a.in), a.want, 1e-4) << a.in;
    // Halves go to the even multiple.
    EXPECT_EQ(Sys::StepAngle(22.5f, 15.f), 30.f);
    // 7.5 / 15 = 0.5 rounds to 0, whereas 22.5 / 15 = 1.5 above rounds to 2. In the same way 25 /
    // 10 = 2.5 below gives 20.
    EXPECT_EQ(Sys::StepAngle(7.5f, 15.f), 0.f);
    EXPECT_EQ(Sys::StepAngle(37, 10), 40);
    EXPECT_EQ(Sys::StepAngle(25, 10), 20);
    // A step of zero returns the angle unchanged instead of dividing by it.
    EXPECT_EQ(Sys::StepAngle(33, 0), 33);
    ExpectVec(ExtensionMethod::ClampDirection({-3, 2}), {-1, 0});
    ExpectVec(ExtensionMethod::ClampDirection({2, 2}), {0, 1});
    // With no direction at all neither x nor y wins, and the result is down, not zero.
    ExpectVec(ExtensionMethod::ClampDirection({0, 0}), {0, -1});
}

TEST(SysFurther, PolylinesDistancesAndTriangles) {
    const std::vector<glm::vec2> path = {{0, 0}, {3, 0}, {3, 4}};  // 3 then 4: length 7
    const glm::vec2 pts2[] = {{0, 0}, {3, 0}, {3, 4}};
    EXPECT_FLOAT_EQ(Sys::GetArrayDistance(std::span<const glm::vec2>(pts2)), 7);
    const glm::vec3 pts3[] = {{0, 0, 0}, {0, 0, 2}};
    EXPECT_FLOAT_EQ(Sys::GetArrayDistance(std::span<const glm::vec3>(pts3)), 2);
    // A single point has no segment, so its length is 0.
    EXPECT_EQ(Sys::GetArrayDistance(std::span<const glm::vec3>(pts3, 1)), 0);
    // Half of the length 7 is 3.5: the first segment uses up 3 and the remaining 0.5 goes up the
    // second.
    ExpectVec(Sys::Waypoints2DLerp01(&path, 0.5f), {3, 0.5f});
    ExpectVec(Sys::Waypoints2DLerp01(&path, 3), {3, 4});
    // This variant takes a distance along the path, not a fraction of it.
    ExpectVec(Sys::Waypoints2DLerp(&path, 1.5f), {1.5f, 0});
    // Clamped to the last segment.
    ExpectVec(Sys::Waypoints2DLerp(&path, 100), {3, 4});
    ExpectVec(Sys::Waypoints2DLerp(&path, -5), {0, 0});
    const std::vector<glm::vec2> one = {{2, 2}}, tiny = {{1, 1}, {1.0001f, 1}};
    ExpectVec(Sys::Waypoints2DLerp01(&one, 0.7f), {2, 2});
    // A path this short returns its first point even at t = 1. The tolerance of 1e-5 is finer than
    // the path's length of about 1e-4, so the end point would fail here.
    ExpectVec(Sys::Waypoints2DLerp01(&tiny, 1), {1, 1});
    LogCapture log;
    const std::vector<glm::vec2> none;
    // The cast chooses the overload, as a bare nullptr would fit the list of points and the list
    // of objects alike.
    ExpectVec(Sys::Waypoints2DLerp01(static_cast<const std::vector<glm::vec2>*>(nullptr), 0.5f), {0, 0});
    ExpectVec(Sys::Waypoints2DLerp(&none, 1), {0, 0});
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Waypoints2D | Points is Null"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Waypoints2D | Points Length is 0"));

    HeadlessRuntime rt;
    std::vector<GameObject*> objects;
    rt.Load([&](Scene& s) {
        for (glm::vec2 p : path) {
            objects.push_back(s.CreateObject("p"));
            // The depth of 9 must not affect the result: objects are measured by x and y, so the
            // answer matches the plain points.
            objects.back()->transform()->localPosition = {p, 9};
        }
    });
    ExpectVec(Sys::Waypoints2DLerp01(&objects, 0.5f), {3, 0.5f});
    rt.scene().Teardown();

    EXPECT_TRUE(Sys::PointInTriangle({0.2f, 0.2f}, {0, 0}, {1, 0}, {0, 1}));
    EXPECT_TRUE(Sys::PointInTriangle({0.2f, 0.2f}, {0, 0}, {0, 1}, {1, 0})) << "either winding";
    // (1, 1) lies beyond the slanted edge, where x + y is greater than 1.
    EXPECT_FALSE(Sys::PointInTriangle({1, 1}, {0, 0}, {1, 0}, {0, 1}));
    EXPECT_TRUE(Sys::PointInTriangle({0.5f, 0}, {0, 0}, {1, 0}, {0, 1})) << "an edge counts as inside";
    EXPECT_EQ(Sys::Abs(glm::vec3(-1, 2, -3)), glm::vec3(1, 2, 3));
    EXPECT_EQ(Sys::Abs(glm::vec2(-1, 0)), glm::vec2(1, 0));
}

TEST(SysFurther, TextsColoursAndParsing) {
    struct Big {
        const char* in;
        const char* want;
    };
    // Digits are grouped in threes from the right, and a length that divides by three gets no
    // leading space.
    for (Big b : {Big{"1234567", "1 234 567"}, Big{"123456", "123 456"}, Big{"123", "123"}, Big{"12", "12"},
                  Big{"", ""}, Big{"1000", "1 000"}})
        EXPECT_EQ(Sys::NormalizeBigNumber(b.in), b.want) << b.in;
    // The fields are minutes, seconds and hundredths: 65.25 s is 1 minute, 5 seconds and 25
    // hundredths. The fractions used here are exact in binary, so no rounding can shift the last
    // field.
    EXPECT_EQ(Sys::TimeFormat(65.25f), "01:05:25");
    EXPECT_EQ(Sys::TimeFormat(0), "00:00:00");
    EXPECT_EQ(Sys::TimeFormat(600.5f), "10:00:50");
    // Channels are divided by 255 and clamped to 0..1, so 510 becomes 1, and -5 in the next check
    // becomes 0.
    EXPECT_EQ(Sys::RGB(255, 0, 510), glm::vec4(1, 0, 1, 1));
    EXPECT_EQ(Sys::RGBA(-5, 51, 255, 0), glm::vec4(0, 0.2f, 1, 0));
    EXPECT_EQ(Sys::Color_MoveTowards({0, 0, 0, 1}, {1, 0, 0, 1}, 0.25f), glm::vec4(0.25f, 0, 0, 1));
    // A step longer than the remaining distance stops at the target.
    EXPECT_EQ(Sys::Color_MoveTowards({0, 0, 0, 1}, {1, 0, 0, 1}, 2), glm::vec4(1, 0, 0, 1));
    // Spaces after a comma and exponents are accepted.
    EXPECT_EQ(Sys::ParseVector3("1.5,-2, 3e2"), glm::vec3(1.5f, -2, 300));
    LogCapture log;
    for (const char* bad : {"1,2", "1,2,3,4", "a,b,c", "1,,3", ""}) {
        EXPECT_EQ(Sys::ParseVector3(bad), glm::vec3(0)) << bad;
    }
    // Each rejected string returns the zero vector and logs exactly one error, so a caller can
    // tell a failed parse from a real zero only by the log.
    EXPECT_EQ(log.Count(LogLevel::Error), 5);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Vector3 Parse Error"));
}

TEST(SysFurther, RandomSignAndBoolTakeBothValues) {
    // The fixed seed makes the counts repeatable. Of 2000 fair draws about 1000 fall on each side
    // with a spread of roughly 22, so the limit of 800 leaves wide room.
    Random::Seed(11);
    int signs[2] = {0, 0}, bools[2] = {0, 0};
    for (int i = 0; i < 2000; ++i) {
        const int s = Sys::RandomSign();
        ASSERT_TRUE(s == 1 || s == -1);
        // The comparison is used as an index: -1 counts in slot 0 and 1 in slot 1.
        ++signs[s > 0];
        ++bools[Sys::RandomBool()];
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_GT(signs[i], 800);
        EXPECT_GT(bools[i], 800);
    }
}

TEST(SysFurther, PointerInTheMainCamerasOrthographicView) {
    // The view size sets the camera's aspect of 0.5 and the pixel scale in the checks below. The
    // last line of the test puts the usual headless backend back for later tests.
    Graphics::InstallBackend(std::make_unique<HeadlessRenderer>(1000, 2000));
    HeadlessRuntime rt;
    Camera* camera = nullptr;
    rt.Load([&](Scene& s) {
        // Created first, so a lookup that simply took the first camera would fail the MainCamera
        // check.
        s.CreateObject("Other")->AddComponent<Camera>()->depth = -5;
        camera = s.CreateObject("Main Camera")->AddComponent<Camera>();
        camera->orthographic = true;
        camera->orthographicSize = 10;
        camera->transform()->localPosition = {4, 2, -10};
        s.CreateObject("Listener")->transform()->localPosition = {4, 27, 0};
    });
    EXPECT_EQ(Sys::MainCamera(), camera);
    Input::Reset();
    Input::Install(rt.scene());
    HeadlessInput::Move({700, 1300});
    // The moved pointer is read only after a frame has run.
    rt.Step();
    // (pointer - centre) / (2 * height / size) = (200, 300) / 400.
    ExpectVec(Sys::MouseWorldPos(false), {0.5f, 0.75f});
    HeadlessInput::Move({630, 1300});
    rt.Step();
    // 0.325 to the nearest quarter.
    ExpectVec(Sys::MouseWorldPos(true), {0.25f, 0.75f});
    // Aspect 0.5, o = 10: (4 + 0.5 * (0.7 * 10) * 2 - 5, 2 + 0.65 * 20 - 10).
    ExpectVec(Sys::MouseToWorldOrthographic({700, 1300}, 10), {6, 5});
    // The view is 20 units high over 2000 pixels, so 100 pixels make a unit, and (200, 300) from
    // the centre is (2, 3). Adding the camera's (4, 2) gives the absolute result above.
    ExpectVec(Sys::MouseToWorldOrthographicDelta({700, 1300}, 10), {2, 3});
    // 25 units from the camera in y: (25 - 20) * 0.1 = 0.5 faded.
    EXPECT_NEAR(Sys::GetCameraFadeVolume(*rt.scene().Find("Listener")->transform()), 0.5f, 1e-5);
    // With 30 as the distance where fading starts, 25 units away is still at full volume.
    EXPECT_EQ(Sys::GetCameraFadeVolume(*rt.scene().Find("Listener")->transform(), 30), 1.f);
    // The camera's vertical angle is 60 degrees. Half of it goes through the tangent, is scaled by
    // the aspect of 0.5 and comes back as about 32.2 degrees across.
    EXPECT_NEAR(ExtensionMethod::HorizontalFOV(*camera),
                2 * std::atan(std::tan(glm::radians(30.f)) * 0.5f) * 180 / 3.14159265f, 1e-3);
    rt.scene().Teardown();
    Input::Reset();
    Graphics::InstallHeadless();
}

TEST(SysFurther, PreferenceShortcutsForBoolsVectorsColoursAndBoolArrays) {
    // The fresh directory is in place before Reset and the first load, because the checks that
    // follow rely on none of these keys being stored.
    setenv("TALOMIR_PREFS_DIR", testenv::FreshDir("prefs").c_str(), 1);
    Prefs::Reset();
    EXPECT_FALSE(Sys::LoadBool("flag"));
    EXPECT_EQ(Sys::LoadColor("c"), glm::vec4(0, 0, 0, 1)) << "missing alpha reads as 1";
    EXPECT_TRUE(Sys::LoadBoolArray("none").empty());
    Sys::SaveBool("flag", true);
    Sys::SaveInt("n", -3);
    Sys::SaveFloat("f", 2.5f);
    Sys::SaveVector2("v", {1.5f, -2});
    Sys::SaveColor("c", {0.1f, 0.2f, 0.3f, 0.4f});
    Sys::SaveBoolArray("bits", {true, false, true});
    // A bool is kept as an integer, so it can also be read with GetInt.
    EXPECT_EQ(Prefs::GetInt("flag"), 1);
    EXPECT_TRUE(Sys::LoadBool("flag"));
    EXPECT_EQ(Sys::LoadInt("n"), -3);
    EXPECT_EQ(Sys::LoadFloat("f"), 2.5f);
    // A vector is spread over one float key for each component, named by a suffix.
    EXPECT_EQ(Prefs::GetFloat("v_Y"), -2.f);
    EXPECT_EQ(Sys::LoadVector2("v"), glm::vec2(1.5f, -2));
    EXPECT_EQ(Sys::LoadColor("c"), glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(Prefs::GetString("bits"), "101");
    EXPECT_EQ(Sys::LoadBoolArray("bits"), (std::vector<bool>{true, false, true}));
    Prefs::SetString("digits", "0291");
    // Any digit other than 0 reads as true, so 2 and 9 count as well as 1.
    EXPECT_EQ(Sys::LoadBoolArray("digits"), (std::vector<bool>{false, true, true, true}));
    Prefs::Reset();
    unsetenv("TALOMIR_PREFS_DIR");
}

TEST(RangeValue, TextCentreSizeAndLerps) {
    const Range r(2, 6);
    EXPECT_EQ(r.ToString(), "(2, 6)");
    EXPECT_EQ(Range(0.5f, -1.25f).ToString(), "(0.5, -1.25)");
    EXPECT_EQ(r.Center(), 4);
    // The size is a distance, so reversed ends still give a positive 4.
    EXPECT_EQ(Range(6, 2).GetSize(), 4);
    EXPECT_EQ(r.Lerp(0.25f), 3);
    EXPECT_EQ(r.Lerp(5), 6);
    // BackLerp counts from the upper end: 6 - 0.25 * 4 = 5.
    EXPECT_EQ(r.BackLerp(0.25f), 5);
    // (5 - 2) / 4 = 0.75, and values outside the range are clamped, as the next check shows.
    EXPECT_EQ(r.InverseLerp(5), 0.75f);
    EXPECT_EQ(r.InverseLerp(-5), 0);
    // A range of zero width gives 0 instead of dividing by its size.
    EXPECT_EQ(Range(3, 3).InverseLerp(3), 0);
    Random::Seed(2);
    for (int i = 0; i < 100; ++i) {
        const float v = r.GetRandom();
        EXPECT_GE(v, 2);
        EXPECT_LE(v, 6);
    }
}

TEST(ExtensionMethodFurther, RandomPicksShufflesCopiesAndSlots) {
    Random::Seed(9);
    const std::vector<int> list = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(std::count(list.begin(), list.end(), ExtensionMethod::GetRandom(list)));
    EXPECT_EQ(ExtensionMethod::GetRandom(std::vector<AudioClip*>{}), nullptr) << "an empty list gives none";
    // Both shuffles are permutations and move something.
    std::vector<int> a = list, b = list;
    ExtensionMethod::Shuffle(std::span<int>(a));
    ExtensionMethod::Shuffle(b);
    for (auto* s : {&a, &b}) {
        std::vector<int> sorted = *s;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, list);
        // A fair shuffle may also return the original order, once in 8! = 40320 tries. The fixed
        // seed keeps this check stable, but a change in how many random numbers are drawn earlier
        // could alter the outcome.
        EXPECT_NE(*s, list);
    }
    std::vector<int> empty;
    // Both overloads must accept an empty list and leave it alone.
    ExtensionMethod::Shuffle(std::span<int>(empty));
    ExtensionMethod::Shuffle(empty);
    const float values[] = {1, 2, 3};
    EXPECT_EQ(ExtensionMethod::Copy(std::span<const float>(values)), (std::vector<float>{1, 2, 3}));
    std::vector<int> ints = {1, 2, 3};
    EXPECT_EQ(ExtensionMethod::Reverse(ints), (std::vector<int>{3, 2, 1}));
    std::vector<glm::vec2> points = {{1, 0}, {2, 0}};
    // Given a span, Reverse works in place, which is why the array itself is checked afterwards.
    ExtensionMethod::Reverse(std::span<glm::vec2>(points));
    EXPECT_EQ(points[0], glm::vec2(2, 0));
    int x = 1, y = 2, z = 3;
    int* slots[] = {&x, nullptr, nullptr};
    // Add writes to the first null slot: y goes to index 1 and z to index 2. The third call finds
    // no free slot and changes nothing.
    ExtensionMethod::Add(std::span<int*>(slots), &y);
    EXPECT_EQ(slots[1], &y);
    ExtensionMethod::Add(std::span<int*>(slots), &z);
    ExtensionMethod::Add(std::span<int*>(slots), &x);
    EXPECT_EQ(slots[2], &z) << "a full array is left as it is";
}

TEST(ExtensionMethodFurther, MeshRangesBarycentreAndTheHighestVerticalCrossing) {
    HeadlessRuntime rt;
    GameObject* o = nullptr;
    rt.Load([&](Scene& s) {
        auto* r = MeshRenderer::CreateQuad(s, "Shape");
        // A triangle outline: (-1, 0), (1, 0), (0, 2), scaled by 2 and placed at (10, 5).
        r->mesh = std::make_shared<Mesh>();
        for (glm::vec3 p : {glm::vec3(-1, 0, 0), glm::vec3(1, 0, 0), glm::vec3(0, 2, 0)})
            r->mesh->vertices.push_back({p});
        o = r->gameObject();
        o->transform()->localPosition = {10, 5, 0};
        o->transform()->localScale = {2, 2, 1};
    });
    using S = ExtensionMethod::Space;
    const Range w = ExtensionMethod::WidthRange(o, S::Self), ww = ExtensionMethod::WidthRange(o, S::World);
    // Self leaves out the position but keeps the object's scale, so the outline's -1..1 reads as
    // -2..2. World adds the x of 10, hence 8 for the lower end.
    EXPECT_EQ(w.min, -2);
    EXPECT_EQ(w.max, 2);
    EXPECT_EQ(ww.min, 8);
    EXPECT_EQ(ExtensionMethod::HeightRange(o, S::World).max, 9);
    // Unlike the ranges, the barycentre in Self is not scaled: (0 + 0 + 2) / 3. In World it is
    // scaled by 2 and moved up by 5.
    EXPECT_NEAR(ExtensionMethod::GetBarycenter(o, S::Self).y, 2.f / 3, 1e-6);
    EXPECT_NEAR(ExtensionMethod::GetBarycenter(o, S::World).y, 5 + 4.f / 3, 1e-5);
    // The line x = 11 crosses the edges (1,0)-(0,2) at y = 2 in local units (world 7) and the base at 5.
    ExpectVec(ExtensionMethod::ClosestVerticalPoint(o, {11, 0}, S::World), {11, 7});
    // The given x is still a world coordinate; only the result changes. It is relative to the
    // object's position with the scale kept: (11 - 10, 7 - 5).
    ExpectVec(ExtensionMethod::ClosestVerticalPoint(o, {11, 0}, S::Self), {1, 2});
    // No crossing.
    ExpectVec(ExtensionMethod::ClosestVerticalPoint(o, {30, 0}, S::World), {10, 5});
    // When the line misses the outline, the check above gets the object's own position. The offset
    // here moves the vertices themselves, so the left end goes from -1 to 0 and the range starts
    // at 0.
    ExtensionMethod::SetPivotOffset(*o->GetComponent<MeshRenderer>()->mesh, glm::vec2(1, 0));
    EXPECT_EQ(ExtensionMethod::WidthRange(o, S::Self).min, 0);
    EXPECT_EQ(ExtensionMethod::WidthRange(nullptr, S::Self).min, 2147483648.f);
    // DestroyAllChildren: every direct child goes at the end of the frame.
    rt.scene().CreateObject("a", o);
    rt.scene().CreateObject("b", o);
    ExtensionMethod::DestroyAllChildren(o->transform());
    rt.Step();
    EXPECT_EQ(o->childCount(), 0);
    rt.scene().Teardown();
}

TEST(ExtensionMethodFurther, MonoDataAddsTheChosenChannelsToWhatTheArrayHolds) {
    auto clip = AudioClip::Create("stereo", 2, 2, 22050);
    const float data[] = {0.2f, 0.4f, -1.f, 0.5f};
    clip->SetData(data, 0);
    // The array is not zeroed on purpose, as its old values take part in the result. The clip has
    // only two frames, so the third element must stay untouched.
    std::vector<float> samples = {0.1f, 0.f, 9.f};
    ExtensionMethod::GetDataMono(*clip, samples, 0);
    // Mode 0 adds both channels to the old value and divides the whole sum by the channel count:
    // (0.1 + 0.2 + 0.4) / 2 = 0.35. A caller who wants a plain average must pass zeros.
    EXPECT_NEAR(samples[0], (0.1f + 0.2f + 0.4f) / 2, 1e-6);
    EXPECT_NEAR(samples[1], (0.f - 1.f + 0.5f) / 2, 1e-6);
    EXPECT_EQ(samples[2], 9.f) << "beyond the clip's frames";
    std::vector<float> second = {0, 0};
    ExtensionMethod::GetDataMono(*clip, second, 1);
    // Mode 1 takes the first channel alone, without halving it.
    EXPECT_NEAR(second[0], 0.2f, 1e-6);
}

TEST(ExtensionMethodFurther, RenderTargetReadBackAndTheTextureBlur) {
    Graphics::InstallHeadless();
    auto target = RenderTexture::Create(4, 2, false);
    // Kept so that the test can restore it after the clear, and can later prove that ToTexture2D
    // restores it too.
    RenderTexture* before = Graphics::renderTarget();
    Graphics::SetRenderTarget(target.get());
    Graphics::Clear(true, false, {1, 0, 0, 0.5f});
    Graphics::SetRenderTarget(before);
    auto t = ExtensionMethod::ToTexture2D(*target, TextureFormat::RGB8, false, WrapMode::Repeat);
    EXPECT_EQ(t->width(), 4);
    EXPECT_EQ(t->format(), TextureFormat::RGB8);
    EXPECT_EQ(t->wrapMode, WrapMode::Repeat);
    // The target was cleared with alpha 0.5, but RGB8 stores no alpha, so it reads back as 1.
    EXPECT_EQ(t->GetPixel(3, 1), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(Graphics::renderTarget(), before) << "the earlier target is current again";

    auto material = Material::Create("Blur");
    auto source = Texture2D::Create(8, 4);
    source->Fill({0.2f, 0.4f, 0.6f, 0.6f});
    source->Apply();
    // The renderer's list already holds earlier draws, so only the growth is compared.
    const size_t drawsBefore = HeadlessRenderer::Installed()->draws().size();
    auto blurred = ExtensionMethod::BlurTexture(source, *material, 3, 2);
    EXPECT_EQ(HeadlessRenderer::Installed()->draws().size() - drawsBefore, 4u) << "there and back, twice";
    // The shader parameters carry the picture's width and height and the blur size of 3; the last
    // argument, 2, is the number of rounds and shows up as four draws.
    EXPECT_EQ(material->GetVector("_Params"), glm::vec4(8, 4, 3, 0));
    ASSERT_TRUE(blurred);
    EXPECT_EQ(blurred->format(), TextureFormat::R8);
    EXPECT_EQ(blurred->wrapMode, WrapMode::Clamp);
    // Red in the source is 0.2 and alpha is 0.6, so 0.6 in the single channel shows which one was
    // kept. The tolerance is one step of an 8-bit value.
    EXPECT_NEAR(blurred->GetPixel(0, 0).r, 0.6f, 1.f / 255) << "the alpha of the copied picture";
    // Each temporary target borrowed for the blur has to be given back, or the count would stay
    // above zero.
    EXPECT_EQ(RenderTexture::temporaryBorrowedCount(), 0);
}
