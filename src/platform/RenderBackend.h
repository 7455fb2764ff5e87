// The interface a renderer backend implements: the headless one (HeadlessRenderer.h) and the GL ES one
// (platform/sdl/GlRenderer.cpp). Game code does not use it; Renderer.h is the API.
//
// The renderer's own logic (camera order, sorting, the temporary pool, blits) lives above this interface
// and is the same for every backend. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Renderer.h"

class RenderBackend {
  public:
    RenderBackend();
    virtual ~RenderBackend() = default;
    RenderBackend(const RenderBackend&) = delete;
    RenderBackend& operator=(const RenderBackend&) = delete;

    // This backend's number, different for every backend made during the run (GpuResource::owner).
    uint64_t serial() const { return serial_; }
    // Expires when this backend goes: resources made for it outside the backend (the analysis
    // laboratory's compute buffers) then leave its dead context alone.
    std::weak_ptr<const bool> lifetime() const { return alive_; }

    virtual const char* name() const = 0;
    // Drawable pixels of the screen.
    virtual glm::ivec2 screenSize() const = 0;

    // The start of a frame's rendering (before the first camera).
    virtual void BeginFrame() {}
    // Later draws and clears go to `target` (nullptr: the screen).
    virtual void SetTarget(RenderTexture* target) = 0;
    virtual void SetViewport(const RectInt& viewport) = 0;
    // Clears `area` of the current target.
    virtual void Clear(const RectInt& area, bool color, bool depth, const glm::vec4& clearColor) = 0;
    virtual void Draw(const DrawCommand& command) = 0;
    // Plain scaled copy of a texture into the whole of the current target (no material).
    virtual void Copy(const Texture& source) = 0;
    // Sends a texture's changed pixels (Texture2D::dirtyRect) to the GPU.
    virtual void Upload(Texture2D& texture, bool updateMipmaps) = 0;
    // RGBA8 bytes of `area` of the current target, rows bottom-up.
    virtual std::vector<uint8_t> ReadPixels(const RectInt& area) = 0;
    // Shows the finished frame.
    virtual void Present() = 0;
    // Whether draws with this shader read the clock ("_Time"), so that its picture changes every frame.
    // When the backend cannot tell, true.
    virtual bool ReadsTime(const Shader& shader) const {
        (void)shader;
        return true;
    }

    // Whether the context runs compute shaders and storage buffers (GL ES 3.1 / desktop 4.3). The game
    // draws without them; the analysis laboratory runs its compute shaders itself (lab/Compute.h).
    virtual bool supportsCompute() const { return false; }

  private:
    uint64_t serial_;
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};
