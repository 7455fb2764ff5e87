/*
 * Computes world placement on demand from the local values, which are the only state stored.
 * Getters walk up the parents and combine each one's local value; setters turn a world value into
 * the parent's space and store it locally. Nothing is cached, so a changed parent shows at once,
 * and each world query costs a walk to the root.
 */
#include "platform/Transform.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/Scene.h"

Transform* Transform::parent() const {
    GameObject* p = owner_ ? owner_->parent() : nullptr;
    return p ? p->transform() : nullptr;
}

glm::mat4 Transform::LocalMatrix() const {
    // Scale applies to a point first, then rotation, then translation; another order would scale
    // or turn the offset too.
    glm::mat4 m = glm::translate(glm::mat4(1.f), localPosition);
    m *= glm::mat4_cast(localRotation);
    return glm::scale(m, localScale);
}

glm::mat4 Transform::localToWorldMatrix() const {
    glm::mat4 m = LocalMatrix();
    // Each parent multiplies from the left, so the point passes through the nearest parent first
    // and the root last.
    for (Transform* p = parent(); p; p = p->parent()) m = p->LocalMatrix() * m;
    return m;
}

glm::mat4 Transform::worldToLocalMatrix() const {
    // Needs non-zero scales along the whole chain, since a matrix with a zero scale has no
    // inverse.
    return glm::inverse(localToWorldMatrix());
}

glm::vec3 Transform::position() const {
    return glm::vec3(localToWorldMatrix()[3]);
}

void Transform::SetPosition(const glm::vec3& world) {
    Transform* p = parent();
    // Under an unrotated parent at x = 10 with scale 2, world x = 14 is stored as local x = 2.
    localPosition = p ? glm::vec3(p->worldToLocalMatrix() * glm::vec4(world, 1.f)) : world;
}

glm::quat Transform::rotation() const {
    glm::quat q = localRotation;
    for (Transform* p = parent(); p; p = p->parent()) q = p->localRotation * q;
    return q;
}

void Transform::SetRotation(const glm::quat& world) {
    Transform* p = parent();
    // Normalizing keeps rounding errors from building up over repeated sets.
    localRotation = p ? glm::normalize(glm::inverse(p->rotation()) * world) : world;
}

glm::vec3 Transform::lossyScale() const {
    glm::vec3 s = localScale;
    for (Transform* p = parent(); p; p = p->parent()) s *= p->localScale;
    return s;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(local, 1.f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(world, 1.f));
}

glm::vec3 Transform::localEulerAngles() const {
    return ToEuler(localRotation);
}
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
    localRotation = Euler(degrees);
}
glm::vec3 Transform::eulerAngles() const {
    return ToEuler(rotation());
}
void Transform::SetEulerAngles(const glm::vec3& degrees) {
    SetRotation(Euler(degrees));
}

glm::quat Transform::LookRotation(const glm::vec3& forward, const glm::vec3& up) {
    float len = glm::length(forward);
    // A forward of almost no length has no direction, so the result is the identity.
    if (len < 1e-12f) return glm::quat(1.f, 0.f, 0.f, 0.f);
    glm::vec3 z = forward / len;
    glm::vec3 x = glm::cross(up, z);
    if (glm::length(x) < 1e-6f) {
        // Forward parallel to up: any right vector perpendicular to forward will do.
        x = glm::cross(std::fabs(z.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0), z);
    }
    x = glm::normalize(x);
    // z and x are perpendicular unit vectors, so y needs no normalizing. It is the given up made
    // square to forward.
    glm::vec3 y = glm::cross(z, x);
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

glm::quat Transform::Euler(const glm::vec3& degrees) {
    glm::vec3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 Transform::ToEuler(const glm::quat& rotation) {
    // M = Ry(b) Rx(a) Rz(c); glm matrices are indexed [column][row].
    glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
    auto M = [&](int row, int col) { return m[col][row]; };
    // Rounding can push the sine just past 1, where asin would return NaN.
    float sa = glm::clamp(-M(1, 2), -1.f, 1.f);
    float a = std::asin(sa);
    float b, c;
    if (std::fabs(sa) < 0.99999f) {
        b = std::atan2(M(0, 2), M(2, 2));
        c = std::atan2(M(1, 0), M(1, 1));
    } else {
        // At a pitch of about 90 or -90 degrees, yaw and roll turn about the same axis and cannot
        // be told apart. Roll is set to 0 and yaw takes up both: (90, 30, 10) comes back as about
        // (90, 20, 0).
        b = std::atan2(-M(2, 0), M(0, 0));
        c = 0.f;
    }
    auto wrap = [](float radians) {
        float d = glm::degrees(radians);
        // fmod keeps the sign, so negative angles get a full turn added: -90 becomes 270.
        d = std::fmod(d, 360.f);
        return d < 0.f ? d + 360.f : d;
    };
    return {wrap(a), wrap(b), wrap(c)};
}
