#include "display/Sky.h"

#include "platform/Renderer.h"

Camera* Sky::Build(Scene& scene, glm::vec4 bottom, glm::vec4 top) {
    GameObject* sky = scene.CreateObject("Sky");
    // Far from the track; only this camera draws the layer anyway.
    sky->transform()->localPosition = {0.f, -1000.f, 0.f};
    auto* camera = sky->AddComponent<Camera>();
    camera->orthographic = true;
    camera->orthographicSize = 0.5f;  // the view is one unit high
    camera->nearClipPlane = 0.1f;
    camera->farClipPlane = 10.f;
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = top;
    camera->cullingMask = 1u << kLayer;
    camera->depth = -100.f;

    // The gradient is the quad's vertex colours drawn by the UI's own program: a program of its own cost
    // the software renderer three more compiles (vertex, set-up and pixel code) in the first frame.
    auto material = Material::Create("Unlit");
    material->name = "Sky";
    material->SetColor("_Color", glm::vec4(1.f));
    // Blended (at full opacity) rather than opaque: it writes no depth, so the clear's depth stays for the
    // cameras after it.
    material->blend = BlendMode::Alpha;
    material->renderQueue = RenderQueue::Background;
    auto* quad = MeshRenderer::CreateQuad(scene, "SkyQuad", sky, material);
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = Mesh::Quad()->vertices;
    mesh->indices = Mesh::Quad()->indices;
    for (Vertex& v : mesh->vertices) v.color = v.uv.y > 0.5f ? top : bottom;
    quad->mesh = std::move(mesh);
    quad->layer = kLayer;
    // One unit high (uv.y 0..1 from the bottom of the screen to its top), wide enough for any window.
    quad->transform()->localPosition = {0.f, 0.f, 1.f};
    quad->transform()->localScale = {1000.f, 1.f, 1.f};
    return camera;
}
