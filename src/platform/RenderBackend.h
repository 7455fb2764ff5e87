// The interface a renderer backend implements: the headless one (HeadlessRenderer.h) and the GL ES one
// (platform/sdl/GlRenderer.cpp). Game code does not use it; Renderer.h is the API.
//
// The renderer's own logic (camera order, sorting, the temporary pool, blits) lives above this interface
// and is the same for every backend. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Renderer.h"

class ComputeShader;
class GraphicsBuffer;

class RenderBackend {
  public:
    RenderBackend();
    virtual ~RenderBackend() = default;
    RenderBackend(const RenderBackend&) = delete;
    RenderBackend& operator=(const RenderBackend&) = delete;

    // This backend's number, different for every backend made during the run (GpuResource::owner).
    uint64_t serial() const { return serial_; }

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

    // Whether compute shaders and storage buffers are available (GL ES 3.1 / desktop 4.3); the analysis
    // laboratory's compute test uses them (Compute.h).
    virtual bool supportsCompute() const { return false; }
    // Runs the shader's kernel over x * y * z groups after sending its buffers' changed memory to the GPU;
    // the buffers it binds are marked as written there. False when it did not run (no compute, a shader
    // that does not build).
    virtual bool Dispatch(const ComputeShader& shader, int x, int y, int z) {
        (void)shader, (void)x, (void)y, (void)z;
        return false;
    }
    // Copies what the GPU holds of the buffer into its memory copy (after a dispatch wrote it).
    virtual void ReadBuffer(GraphicsBuffer& buffer) { (void)buffer; }

  private:
    uint64_t serial_;
};
