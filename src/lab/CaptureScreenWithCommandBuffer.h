// An unfinished screen capture through a camera command list, kept as it stands: before its first frame
// both cameras become the scene's main camera; while enabled it attaches `commandBuffer` to `mainCamera`
// after all rendering, and detaches it when disabled, each only when both exist. Nothing makes the command
// list, so nothing is captured; the B key is read every frame and changes nothing.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/Renderer.h"
#include "platform/Scene.h"

// A list of render commands for a camera to run at a point of its frame. The renderer runs none yet: the
// attachment is only recorded, so the one component that uses it can be seen doing what it does.
struct CameraCommandBuffer {
    std::vector<std::function<void()>> commands;

    // The lists attached to cameras now, and the attach and detach calls.
    struct Attachment {
        const Camera* camera;
        const CameraCommandBuffer* buffer;
    };
    static std::vector<Attachment>& attachments();
    static void AttachAfterEverything(const Camera& camera, const CameraCommandBuffer& buffer);
    static void Detach(const Camera& camera, const CameraCommandBuffer& buffer);
};

class CaptureScreenWithCommandBuffer : public Component {
  public:
    Ref<Camera> mainCamera;
    Ref<Camera> uiCamera;
    std::shared_ptr<Texture2D> capturedTexture;
    std::shared_ptr<RenderTexture> renderTexture;
    std::shared_ptr<CameraCommandBuffer> commandBuffer;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
};
