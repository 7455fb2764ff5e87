// ExtensionMethod: direction, scene, mesh, clip, camera and render-target helpers that no flow of the
// game calls.
#include <cmath>
#include <limits>

#include <glm/trigonometric.hpp>

#include "platform/AudioClip.h"
#include "platform/Log.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "util/ExtensionMethod.h"

namespace {

const Mesh* MeshOf(const GameObject* object) {
    if (!object) return nullptr;
    const auto* renderer = object->GetComponent<MeshRenderer>();
    return renderer && renderer->mesh ? renderer->mesh.get() : nullptr;
}

Range AxisRange(const GameObject* object, ExtensionMethod::Space space, int axis) {
    // Starts from the 32-bit integer limits, as a float; a mesh without vertices keeps them.
    Range r(2147483648.f, -2147483648.f);
    const Mesh* mesh = MeshOf(object);
    if (!mesh) return r;
    const Transform* t = object->transform();
    for (const Vertex& v : mesh->vertices) {
        const float value = v.position[axis] * t->localScale[axis];
        r.min = std::min(r.min, value);
        r.max = std::max(r.max, value);
    }
    if (space == ExtensionMethod::Space::World && !mesh->vertices.empty()) {
        r.min += t->position()[axis];
        r.max += t->position()[axis];
    }
    return r;
}

}  // namespace

glm::vec2 ExtensionMethod::ClampDirection(glm::vec2 v) {
    if (std::abs(v.x) > std::abs(v.y)) return {v.x > 0 ? 1.f : -1.f, 0.f};
    return {0.f, v.y > 0 ? 1.f : -1.f};
}

void ExtensionMethod::DestroyAllChildren(Transform* transform) {
    if (!transform || !transform->gameObject()) return;
    GameObject* object = transform->gameObject();
    for (int i = 0; i < object->childCount(); ++i) Destroy(object->GetChild(i));
}

glm::vec3 ExtensionMethod::GetBarycenter(const GameObject* object, Space space) {
    const Mesh* mesh = MeshOf(object);
    if (!mesh || mesh->vertices.empty()) return object ? object->transform()->position() : glm::vec3(0.f);
    glm::vec3 sum(0.f);
    for (const Vertex& v : mesh->vertices) sum += v.position;
    const glm::vec3 mean = sum / float(mesh->vertices.size());
    return space == Space::Self ? mean : object->transform()->TransformPoint(mean);
}

Range ExtensionMethod::WidthRange(const GameObject* object, Space space) {
    return AxisRange(object, space, 0);
}
Range ExtensionMethod::HeightRange(const GameObject* object, Space space) {
    return AxisRange(object, space, 1);
}

glm::vec2 ExtensionMethod::ClosestVerticalPoint(const GameObject* object, glm::vec2 target, Space space) {
    if (!object) return {0, 0};
    const Transform* t = object->transform();
    const glm::vec2 position(t->position());
    const Mesh* mesh = MeshOf(object);
    if (!mesh || mesh->vertices.size() < 2) return position;
    const glm::vec2 scale(t->localScale);
    const size_t n = mesh->vertices.size();
    bool found = false;
    glm::vec2 best(0.f);
    for (size_t i = 0; i < n; ++i) {
        const glm::vec2 a = position + glm::vec2(mesh->vertices[i].position) * scale;
        const glm::vec2 b = position + glm::vec2(mesh->vertices[(i + 1) % n].position) * scale;
        const bool crosses = (a.x < target.x && b.x > target.x) || (a.x > target.x && b.x < target.x);
        if (!crosses) continue;
        const float y = a.y + (b.y - a.y) * (target.x - a.x) / (b.x - a.x);
        if (!found || y > best.y) best = {target.x, y};
        found = true;
    }
    if (!found) return position;
    return space == Space::Self ? best - position : best;
}

void ExtensionMethod::SetPivotOffset(Mesh& mesh, glm::vec2 offset) {
    SetPivotOffset(mesh, glm::vec3(offset, 0.f));
}

void ExtensionMethod::SetPivotOffset(Mesh& mesh, glm::vec3 offset) {
    for (Vertex& v : mesh.vertices) v.position += offset;
    mesh.MarkChanged();
}

void ExtensionMethod::GetDataMono(const AudioClip& clip, std::span<float> samples, int offset) {
    const int channels = std::max(clip.channels(), 1);
    std::vector<float> data(size_t(clip.samples()) * size_t(channels));
    if (!data.empty() && !clip.GetData(data, 0)) return;
    const size_t frames = std::min(samples.size(), size_t(clip.samples()));
    for (size_t k = 0; k < frames; ++k) {
        float sum = samples[k];
        for (int c = std::max(offset, 0); c < channels; ++c) sum += data[k * size_t(channels) + size_t(c)];
        samples[k] = sum / float(channels);
    }
}

float ExtensionMethod::HorizontalFOV(const Camera& camera) {
    return glm::degrees(2.f * std::atan(std::tan(glm::radians(camera.fieldOfView) / 2.f) * camera.aspect()));
}

std::shared_ptr<Texture2D> ExtensionMethod::ToTexture2D(RenderTexture& target, TextureFormat format,
                                                        bool mipChain, WrapMode wrapMode) {
    auto out = Texture2D::Create(target.width(), target.height(), format, mipChain);
    out->wrapMode = wrapMode;
    RenderTexture* previous = Graphics::renderTarget();
    const RectInt previousViewport = Graphics::viewport();
    Graphics::SetRenderTarget(&target);
    out->ReadPixels({0, 0, target.width(), target.height()}, 0, 0);
    Graphics::SetRenderTarget(previous);
    Graphics::SetViewport(previousViewport);
    out->Apply();
    return out;
}

std::shared_ptr<Texture2D> ExtensionMethod::BlurTexture(const std::shared_ptr<Texture>& texture,
                                                        Material& material, float offset, int iterations) {
    if (!texture || texture->empty()) return nullptr;
    const int w = texture->width(), h = texture->height();
    material.SetVector("_Params", {float(w), float(h), offset, 0.f});
    auto a = RenderTexture::GetTemporary(w, h);
    auto b = RenderTexture::GetTemporary(w, h);
    Graphics::Blit(texture, a.get());
    for (int i = 0; i < iterations; ++i) {
        Graphics::Blit(a, b.get(), &material);
        Graphics::Blit(b, a.get(), &material);
    }
    const std::vector<uint8_t> rgba = a->ReadBack();
    RenderTexture::ReleaseTemporary(a);
    RenderTexture::ReleaseTemporary(b);
    auto out = Texture2D::Create(w, h, TextureFormat::R8, false);
    out->wrapMode = WrapMode::Clamp;
    auto bytes = out->data();
    for (size_t i = 0; i < bytes.size() && i * 4 + 3 < rgba.size(); ++i) bytes[i] = rgba[i * 4 + 3];
    out->Apply();
    return out;
}
