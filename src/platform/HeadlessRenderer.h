// The headless renderer backend: no GPU. Textures keep their pixels in memory, render targets too
// (clears and plain copies fill them; draws do not rasterise), and every draw of a frame is kept in a list
// tests can inspect. Installed by default; Graphics::InstallHeadless() gives a fresh one.
#pragma once

#include <string>
#include <vector>

#include "platform/RenderBackend.h"

class HeadlessRenderer : public RenderBackend {
  public:
    // One draw as it was asked for, with a snapshot of its material's values at that moment.
    struct DrawRecord {
        std::string object;  // the object's name; empty for an immediate draw
        std::string shader;
        Material material;
        glm::mat4 mvp{1.f};
        DrawState state;
        RectInt viewport;
        const RenderTexture* target = nullptr;  // nullptr: the screen
        int camera = -1;                        // drawing-order index of the camera; -1: immediate
        Topology topology = Topology::Triangles;
        size_t vertexCount = 0;  // vertices of the mesh drawn
    };
    struct ClearRecord {
        RectInt area;
        bool color = false, depth = false;
        glm::vec4 clearColor{0.f};
        const RenderTexture* target = nullptr;
    };

    explicit HeadlessRenderer(int screenWidth = 1080, int screenHeight = 1920);

    // The installed backend when it is the headless one, else nullptr.
    static HeadlessRenderer* Installed();

    void SetScreenSize(int width, int height);

    // This frame's draws and clears (emptied when a frame's rendering begins; in a scene without a camera
    // pass, one that draws only its UI, at the first draw or clear of a later scene frame).
    const std::vector<DrawRecord>& draws() const { return draws_; }
    const std::vector<ClearRecord>& clears() const { return clears_; }
    // Draws of the named object this frame.
    std::vector<const DrawRecord*> DrawsOf(const std::string& object) const;
    int presentCount() const { return presents_; }
    // The screen's pixels (RGBA8, rows bottom-up): clears and plain copies write them, draws do not.
    const std::vector<uint8_t>& screenPixels() const { return ScreenPixels(); }

    const char* name() const override { return "headless"; }
    glm::ivec2 screenSize() const override { return {width_, height_}; }
    void BeginFrame() override;
    void SetTarget(RenderTexture* target) override { target_ = target; }
    void SetViewport(const RectInt& viewport) override { viewport_ = viewport; }
    void Clear(const RectInt& area, bool color, bool depth, const glm::vec4& clearColor) override;
    void Draw(const DrawCommand& command) override;
    void Copy(const Texture& source) override;
    void Upload(Texture2D& texture, bool updateMipmaps) override;
    std::vector<uint8_t> ReadPixels(const RectInt& area) override;
    void Present() override { ++presents_; }
    // No shader runs here: no picture changes with the clock.
    bool ReadsTime(const Shader&) const override { return false; }

    // The pixels of a render target (made on first use, all 0).
    std::vector<uint8_t>& PixelsOf(const RenderTexture& target);

  private:
    std::vector<uint8_t>& TargetPixels(glm::ivec2& size);
    // Empties the lists of an earlier frame.
    void EnterFrame();

    int width_, height_;
    std::vector<uint8_t>& ScreenPixels() const;
    mutable std::vector<uint8_t> screen_;
    RenderTexture* target_ = nullptr;
    RectInt viewport_{};
    std::vector<DrawRecord> draws_;
    std::vector<ClearRecord> clears_;
    // The scene frame the lists belong to, and the frame of the last camera pass that began them.
    uint64_t frame_ = 0;
    uint64_t begun_ = ~uint64_t(0);
    int presents_ = 0;
};
