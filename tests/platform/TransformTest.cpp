/*
 * Checks transform arithmetic against values worked out by hand: world placement through parents,
 * rotations made from a direction, Euler angles and reparenting. The expected numbers assume a
 * left-handed frame with +z as forward and angles in degrees. Results are compared with a
 * tolerance, since they pass through float rotations.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "platform/Headless.h"

namespace {

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace

TEST(Transforms, ComposeWorldPlacementThroughTheParents) {
    HeadlessRuntime rt;
    GameObject *pivot = nullptr, *arm = nullptr;
    rt.Load([&](Scene& s) {
        pivot = s.CreateObject("Pivot");
        arm = s.CreateObject("Arm", pivot);
    });
    pivot->transform()->localPosition = {10, 0, 0};
    pivot->transform()->localScale = glm::vec3(2.f);
    arm->transform()->localPosition = {0, 0, -5};
    // The pivot's scale doubles the arm's offset from -5 to -10, and the pivot's position adds 10
    // in x.
    ExpectNear(arm->transform()->position(), {10, 0, -10});
    // Turning the pivot 90 degrees about y swings the arm: left-handed, so -z goes to -x.
    pivot->transform()->SetLocalEulerAngles({0, 90, 0});
    // The scaled offset of 10 now points along -x and cancels the pivot's x of 10.
    ExpectNear(arm->transform()->position(), {0, 0, 0});
    ExpectNear(arm->transform()->InverseTransformPoint(arm->transform()->position()), {0, 0, 0});
    // Takes a world position, so the setter has to undo the pivot's offset, turn and scale to find
    // the local one.
    arm->transform()->SetPosition({1, 2, 3});
    ExpectNear(arm->transform()->position(), {1, 2, 3});
}

TEST(Transforms, LookRotationPointsForwardAlongPlusZ) {
    ExpectNear(Transform::LookRotation({0, 0, 1}) * glm::vec3(0, 0, 1), {0, 0, 1});
    glm::quat right = Transform::LookRotation({1, 0, 0});
    ExpectNear(right * glm::vec3(0, 0, 1), {1, 0, 0});
    ExpectNear(right * glm::vec3(0, 1, 0), {0, 1, 0});
    // Looking right in a left-handed frame: the right vector turns to -z.
    ExpectNear(right * glm::vec3(1, 0, 0), {0, 0, -1});
    // Straight up still gives a valid rotation.
    ExpectNear(Transform::LookRotation({0, 1, 0}) * glm::vec3(0, 0, 1), {0, 1, 0});
}

TEST(Transforms, EulerAnglesRoundTrip) {
    const glm::vec3 cases[] = {{10, 20, 30}, {0, 270, 0}, {350, 5, 180}, {45, 0, 0}};
    for (const auto& e : cases) {
        glm::quat q = Transform::Euler(e);
        glm::quat back = Transform::Euler(Transform::ToEuler(q));
        // The quaternions q and -q describe the same rotation, hence the absolute value. Rotations
        // are compared rather than angles because different angles can give the same rotation.
        EXPECT_NEAR(std::fabs(glm::dot(q, back)), 1.f, 1e-5f) << e.x << " " << e.y << " " << e.z;
    }
    ExpectNear(Transform::ToEuler(Transform::Euler({10, 20, 30})), {10, 20, 30}, 1e-3f);
}

TEST(Transforms, ReparentingKeepsTheWorldPlacementWhenAsked) {
    HeadlessRuntime rt;
    GameObject *a = nullptr, *b = nullptr, *child = nullptr;
    rt.Load([&](Scene& s) {
        a = s.CreateObject("A");
        b = s.CreateObject("B");
        child = s.CreateObject("C", a);
    });
    a->transform()->localPosition = {5, 0, 0};
    b->transform()->localPosition = {0, 3, 0};
    b->transform()->SetLocalEulerAngles({0, 0, 90});
    child->transform()->localPosition = {1, 0, 0};
    // With true, the local placement is recomputed against b's offset and quarter turn, so the
    // world position stays at 5 + 1 = 6 in x.
    child->SetParent(b, true);
    ExpectNear(child->transform()->position(), {6, 0, 0});
    child->SetParent(a, false);
    // With false, the local position is kept as it was under b, and the child moves in the world.
    // Since a has no turn or scale, its offset is simply added.
    ExpectNear(child->transform()->position(), child->transform()->localPosition + glm::vec3(5, 0, 0));
}
