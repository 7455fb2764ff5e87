// The renderer: textures, render targets and their pool, shaders by name, materials with named
// properties, meshes, mesh renderers, cameras, copies between textures, screen capture, and the immediate
// draw calls the UI pass uses.
//
// What it needs: a backend (RenderBackend.h). The headless backend is installed by default and keeps
// everything in memory (pixels, properties, a list of the frame's draws, HeadlessRenderer.h); the app
// installs the GL ES backend (platform/sdl/Window.h) at start-up. Game code sees only this header.
//
// Conventions:
// - Track space is left-handed (x right, y up, z away from the viewer); a camera looks along its +z.
// - Screen, viewport and scissor rectangles are in drawable pixels of the current target, origin at the
//   bottom-left, y up. Camera viewports are the same in normalised units (0..1).
// - Texture pixel (0, 0) is the bottom-left one; rows are stored bottom-up, tightly packed. Texture
//   coordinate (0, 0) is the bottom-left corner, (1, 1) the top-right one.
// - Draw order of a camera: render queue first (lower first); within one queue, farther objects first
//   (distance from the camera to the object's origin), then scene order. Opaque draws test and write
//   depth; blended draws (alpha, additive) test depth but write none. Faces are never culled.
// - Shader properties are named as in the shader's source ("_MainTex", "_MainAlpha"); a property the
//   shader does not use is kept and ignored. Every draw also sets "_MVP" (mat4), "_Time" (vec4: t, t/20,
//   2t, 3t in scaled seconds) and "_ScreenParams" (vec4: target width, height, 1/width, 1/height) when the
//   shader declares them, and "<texture>_TexelSize" (1/w, 1/h, w, h) for each texture property.
//
// Limits: one thread (the main thread); no lights, no shadows, no culling of objects off screen.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/glm.hpp>

#include "platform/Scene.h"

class RenderBackend;

// A rectangle in pixels (or in normalised units for Rect): origin bottom-left, y up.
struct RectInt {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const RectInt&) const = default;
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// Something a backend keeps on the GPU for a resource (a texture name, a buffer). Owned by the resource;
// its destructor frees what it holds while its backend lives. `owner` is the serial number of the backend
// that made it (RenderBackend::serial: unique for the whole run, so a new backend at the address of an old
// one never takes the old one's objects for its own).
struct GpuResource {
    virtual ~GpuResource() = default;
    uint64_t owner = 0;
};

enum class TextureFormat { R8, RGB8, RGBA8 };
enum class FilterMode { Point, Bilinear };
enum class WrapMode { Clamp, Repeat };

// Bytes per pixel of a format.
int BytesPerPixel(TextureFormat format);

class Texture {
  public:
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    virtual ~Texture();

    int width() const { return width_; }
    int height() const { return height_; }
    // A texture of width or height 0 is valid: it uploads nothing and draws nothing.
    bool empty() const { return width_ <= 0 || height_ <= 0; }

    std::string name;
    FilterMode filterMode = FilterMode::Bilinear;
    WrapMode wrapMode = WrapMode::Clamp;

    // Backend state (backends only).
    mutable std::unique_ptr<GpuResource> gpu;

    // Textures alive now, of every kind (leak checks of long runs).
    static int liveCount();

    // Counts the changes of its pixels seen from outside the cameras' pass: uploads of a Texture2D; blits,
    // captures and immediate draws into a RenderTexture (what the cameras draw into their targets is part
    // of the frame itself). The renderer's change probe reads it.
    uint64_t changeCount() const { return changes_; }
    void MarkChanged() { ++changes_; }

  protected:
    Texture(int width, int height);
    int width_;
    int height_;
    uint64_t changes_ = 0;
};

// A texture whose pixels live in memory; Apply() sends what changed to the GPU.
class Texture2D : public Texture {
  public:
    // Every pixel starts at 0 in every channel. Negative sizes are taken as 0 (with an error line).
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA8, bool mipChain = false);

    static std::shared_ptr<Texture2D> Create(int width, int height,
                                             TextureFormat format = TextureFormat::RGBA8,
                                             bool mipChain = false) {
        return std::make_shared<Texture2D>(width, height, format, mipChain);
    }

    TextureFormat format() const { return format_; }
    bool hasMipChain() const { return mipChain_; }
    // Levels of the mip chain: 1 without a chain, else down to 1 x 1.
    int mipmapCount() const;

    // The pixels of level 0, rows bottom-up. Writing through data() marks the whole texture changed.
    std::span<uint8_t> data();
    std::span<const uint8_t> data() const { return pixels_; }

    // Channels as 0..1 floats; a format without green/blue/alpha reads them as 0, 0, 1 (R8 and RGB8).
    // Out-of-range pixels read as (0, 0, 0, 0) and are not written.
    glm::vec4 GetPixel(int x, int y) const;
    void SetPixel(int x, int y, const glm::vec4& color);
    // Sets every pixel (channels clamped to 0..1 and rounded to 8 bits).
    void Fill(const glm::vec4& color);
    // Replaces all bytes (the size must match: else an error line and nothing changes).
    bool SetPixelData(std::span<const uint8_t> bytes);

    // Sends the changed pixels to the GPU: only the rectangle touched since the last Apply (one column of a
    // 512 x 1 texture costs one column). With updateMipmaps and a mip chain, the levels are rebuilt.
    void Apply(bool updateMipmaps = true);

    // Copies pixels from the current render target (the screen at the end of a frame, or the target set
    // by Graphics::SetRenderTarget) into this texture at (destX, destY). Call Apply() to upload.
    void ReadPixels(const RectInt& source, int destX, int destY);

    // The rectangle changed since the last Apply; width 0 when nothing changed (backends and tests).
    RectInt dirtyRect() const { return dirty_; }
    uint64_t uploadCount() const { return uploads_; }

  private:
    void Touch(int x, int y, int w, int h);
    TextureFormat format_;
    bool mipChain_;
    std::vector<uint8_t> pixels_;
    RectInt dirty_{};
    uint64_t uploads_ = 0;
};

// A render target: an RGBA8 colour texture with an optional depth buffer. Its pixels live on the GPU
// (in memory with the headless backend); RenderTexture::ReadBack() or Texture2D::ReadPixels reads them.
class RenderTexture : public Texture {
  public:
    RenderTexture(int width, int height, bool depthBuffer = true);

    static std::shared_ptr<RenderTexture> Create(int width, int height, bool depthBuffer = true) {
        return std::make_shared<RenderTexture>(width, height, depthBuffer);
    }

    bool hasDepthBuffer() const { return depth_; }

    // The pool of temporary targets: borrow one of this size (reusing a returned one when it can) and
    // give it back when done. Targets not borrowed again within a few seconds of frames are freed.
    // Giving back a target that did not come from the pool, or twice, is a warning line and no harm.
    static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, bool depthBuffer = false);
    static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& target);
    // Frees every pooled target that is not borrowed (and counts both kinds, for tests).
    static void ClearTemporaryPool();
    static int temporaryCount();
    static int temporaryBorrowedCount();
    // Called once per frame by the renderer: frees what has not been borrowed for a while.
    static void TrimTemporaryPool();

    // The whole target as RGBA8 bytes, rows bottom-up.
    std::vector<uint8_t> ReadBack() const;

  private:
    bool depth_;
};

// A shader program by name. The GL backend loads assets/shaders/<name>.glsl (one file holding both
// stages, see the files there) or a source registered here; the headless backend needs no source.
class Shader {
  public:
    explicit Shader(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    // The one shader of that name (made on first use, never fails here; a shader that does not compile
    // logs its error when first drawn, and draws with it are skipped).
    static std::shared_ptr<Shader> Find(std::string_view name);
    // Registers GLSL ES 3.00 source for a name (replacing an earlier one); later draws compile it.
    static void RegisterSource(std::string_view name, std::string source);
    // The registered source, or nullptr.
    static const std::string* RegisteredSource(std::string_view name);

    // Backend state (backends only); bumped when the source is registered again.
    mutable std::unique_ptr<GpuResource> gpu;
    uint64_t version = 0;

  private:
    std::string name_;
};

enum class BlendMode {
    Opaque,         // no blending; writes depth
    Alpha,          // colour = src * a + dst * (1 - a)
    Additive,       // colour = src * a + dst (glows)
    Premultiplied,  // colour = src + dst * (1 - a)
};

// Render queues of the usual kinds of material.
namespace RenderQueue {
inline constexpr int Background = 1000;
inline constexpr int Geometry = 2000;
inline constexpr int Transparent = 3000;
inline constexpr int Overlay = 4000;
}  // namespace RenderQueue

using MaterialValue = std::variant<float, int, glm::vec4, std::shared_ptr<Texture>>;

// A shader with a table of named properties, a render queue and a blend mode. Copying a material (the
// copy constructor or Copy()) duplicates the shader reference and the whole table: values written into
// a copy never reach the original, and the textures are shared, not duplicated.
class Material {
  public:
    explicit Material(std::shared_ptr<Shader> shader);
    explicit Material(std::string_view shaderName) : Material(Shader::Find(shaderName)) {}
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    static std::shared_ptr<Material> Create(std::string_view shaderName) {
        return std::make_shared<Material>(shaderName);
    }
    std::shared_ptr<Material> Copy() const { return std::make_shared<Material>(*this); }

    std::string name;
    std::shared_ptr<Shader> shader;
    int renderQueue = RenderQueue::Geometry;
    BlendMode blend = BlendMode::Opaque;

    // Reading a property that was never written gives 0 (or a null texture). A float read of an int
    // property gives its value and an int read of a float property truncates it; any other mismatch of
    // kinds reads as the default. Names are case-sensitive.
    void SetFloat(std::string_view name, float value) { Set(name, value); }
    void SetInt(std::string_view name, int value) { Set(name, value); }
    void SetVector(std::string_view name, const glm::vec4& value) { Set(name, value); }
    void SetColor(std::string_view name, const glm::vec4& value) { Set(name, value); }
    void SetTexture(std::string_view name, std::shared_ptr<Texture> texture) {
        Set(name, std::move(texture));
    }
    float GetFloat(std::string_view name) const;
    int GetInt(std::string_view name) const;
    glm::vec4 GetVector(std::string_view name) const;
    glm::vec4 GetColor(std::string_view name) const { return GetVector(name); }
    std::shared_ptr<Texture> GetTexture(std::string_view name) const;
    bool HasProperty(std::string_view name) const;

    // "_MainTex" and "_Color".
    std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture> texture) { SetTexture("_MainTex", std::move(texture)); }
    glm::vec4 color() const { return GetVector("_Color"); }
    void SetColor(const glm::vec4& value) { SetVector("_Color", value); }

    const std::map<std::string, MaterialValue, std::less<>>& properties() const { return properties_; }

    // Materials alive now, copies included (leak checks of long runs).
    static int liveCount();

  private:
    // Counts the materials made and copied, less those gone; assignment changes no count.
    struct LiveCounter {
        LiveCounter();
        LiveCounter(const LiveCounter&);
        LiveCounter& operator=(const LiveCounter&) { return *this; }
        ~LiveCounter();
    };

    void Set(std::string_view name, MaterialValue value);
    std::map<std::string, MaterialValue, std::less<>> properties_;
    LiveCounter live_;
};

struct Vertex {
    glm::vec3 position{0.f};
    glm::vec2 uv{0.f};
    glm::vec4 color{1.f};
};

// Triangles. Shaders read the vertex as "_Position" (vec3), "_UV" (vec2) and "_VertexColor" (vec4).
// After changing vertices or indices, call MarkChanged() so the backend sends them again.
class Mesh {
  public:
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;

    void MarkChanged() { ++version; }

    // The unit quad: 1 x 1, centred on the origin, in the x-y plane, facing -z (seen by a camera that
    // looks along +z); uv (0, 0) at the bottom-left corner. Shared; do not change it.
    static std::shared_ptr<Mesh> Quad();

    // Backend state (backends only).
    mutable std::unique_ptr<GpuResource> gpu;
    uint64_t version = 1;
};

// Draws a mesh with a material at its object's transform, from every camera, while it is enabled and its
// object is active. A renderer without a material or mesh draws nothing.
class MeshRenderer : public Component {
  public:
    std::shared_ptr<Mesh> mesh = Mesh::Quad();
    std::shared_ptr<Material> material;
    // Which cameras see it: those whose cullingMask has bit `layer` (0..31) set.
    int layer = 0;

    // A new object carrying a unit quad and its renderer (with the given material).
    static MeshRenderer* CreateQuad(Scene& scene, std::string name, GameObject* parent = nullptr,
                                    std::shared_ptr<Material> material = nullptr);
};

enum class CameraClearFlags {
    SolidColor,  // colour and depth
    DepthOnly,   // depth only: draws over what earlier cameras drew
    Nothing,
};

// A view of the scene from its object's transform (looking along the object's +z). Cameras draw in the
// order of `depth` (lower first, ties in scene order), each into its viewport band of the screen (or of
// `targetTexture`); clears touch only the viewport.
class Camera : public Component {
  public:
    bool orthographic = false;
    float fieldOfView = 60.f;      // vertical, degrees
    float orthographicSize = 5.f;  // half the view's height, scene units
    float nearClipPlane = 0.1f;
    float farClipPlane = 1000.f;
    Rect rect{0.f, 0.f, 1.f, 1.f};  // viewport, normalised, origin bottom-left
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    glm::vec4 backgroundColor{0.f, 0.f, 0.f, 1.f};
    float depth = 0.f;  // camera order
    // Layers of the renderers it draws (bit n: MeshRenderer::layer n); 0 draws nothing and only clears,
    // as a background camera under the 3D band does.
    uint32_t cullingMask = 0xFFFFFFFFu;
    std::shared_ptr<RenderTexture> targetTexture;  // nullptr: the screen

    // The viewport in drawable pixels of the target (rounded to whole pixels).
    RectInt pixelRect() const;
    // Width over height of the viewport (1 when it is empty).
    float aspect() const;
    glm::mat4 projectionMatrix() const;
    // World to camera space (left-handed: the camera looks along +z).
    glm::mat4 worldToCameraMatrix() const;

    // Screen points are (x, y) in drawable pixels of the target and z = distance along the view.
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;

    // Every active and enabled camera of the scene, in drawing order.
    static std::vector<Camera*> AllCameras(Scene& scene);
};

// Per-call state of an immediate draw.
struct DrawState {
    // Pixels outside this rectangle (drawable pixels of the target, bottom-left origin) are left alone.
    std::optional<RectInt> scissor;
    // Test against (and, for opaque materials, write) the depth buffer. The UI draws without depth.
    bool depthTest = false;
};

// How a draw's indices join its vertices.
enum class Topology { Triangles, Lines };

// What one draw asks of a backend.
struct DrawCommand {
    const Mesh* mesh = nullptr;
    Topology topology = Topology::Triangles;
    const Material* material = nullptr;
    glm::mat4 mvp{1.f};
    DrawState state;
    // The object drawn, or nullptr for an immediate draw (for the headless list).
    const GameObject* object = nullptr;
    // Index of the camera in this frame's drawing order, or -1 for an immediate draw.
    int camera = -1;
};

struct Graphics {
    // The installed backend (the headless one until the app installs another).
    static RenderBackend& backend();
    // Replaces the backend; resources made earlier are sent again to the new one when they are drawn.
    static void InstallBackend(std::unique_ptr<RenderBackend> backend);
    // Back to a fresh headless backend (tests).
    static void InstallHeadless();

    // Fills the scene's render and present slots: the cameras' views in camera order (renderCameras),
    // then presents and trims the temporary pool (present). Call once per scene; the UI adds its own
    // renderUI function.
    static void AttachTo(Scene& scene);
    // What the renderCameras slot runs: every camera of the scene in order.
    static void RenderCameras(Scene& scene);

    // The change probe AttachTo puts in the scene's `changed` slot: runs the render slots without drawing
    // (nothing reaches the backend) and tells whether the picture differs from the one presented last.
    // The picture is a hash of the cameras (targets, viewports, clears), of every draw (mesh and its
    // version, the material's shader, blend and properties, a texture's size and uploads, the matrix) and
    // of what the render slots add with AddToPicture (the UI's list).
    static bool PictureChanged(Scene& scene);
    // True while the probe runs the render slots: they describe the picture and draw nothing.
    static bool probing();
    static void AddToPicture(const void* data, size_t size);

    // The target later draws go to: nullptr is the screen. Setting it also sets the viewport to the
    // whole target.
    static void SetRenderTarget(RenderTexture* target);
    static RenderTexture* renderTarget();
    // Size of the current target in pixels.
    static glm::ivec2 targetSize();
    static void SetViewport(const RectInt& viewport);
    static RectInt viewport();
    // Clears the current viewport only.
    static void Clear(bool color, bool depth, const glm::vec4& clearColor = glm::vec4(0.f));

    // Immediate draws into the current target and viewport, for the UI pass. The mvp maps the mesh to clip
    // space of the viewport. A material whose "_MainTex" is an empty texture draws nothing.
    static void DrawMeshNow(const Mesh& mesh, const Material& material, const glm::mat4& mvp,
                            const DrawState& state = {});
    // The unit quad stretched over `pixels` (drawable pixels of the current viewport, bottom-left origin).
    static void DrawRectNow(const Rect& pixels, const Material& material, const DrawState& state = {});
    // The matrix that maps viewport pixels (bottom-left origin) to clip space.
    static glm::mat4 PixelProjection();

    // Copies `source` into `dest` (nullptr: the screen), scaled to fill it. Without a material it is a
    // plain copy; with one, the material's shader draws it (a copy of the material with "_MainTex" =
    // source, so the material itself is not changed). The current target is restored afterwards.
    static void Blit(const std::shared_ptr<Texture>& source, RenderTexture* dest,
                     const Material* material = nullptr);
};

// The size of the drawable surface (pixels; differs from window units on high-DPI screens).
struct Screen {
    static int width();
    static int height();
};

struct ScreenCapture {
    // Copies what the screen shows now (call at the end of a frame) into the target, scaled to fill it.
    static void CaptureIntoRenderTexture(RenderTexture& target);
    // The screen as a new RGBA8 texture (uploaded).
    static std::shared_ptr<Texture2D> CaptureAsTexture();
    // Saves the screen as a PNG in the pictures folder ($XDG_PICTURES_DIR, else the user-dirs file, else
    // ~/Pictures), under a new name "Talomir YYYY-MM-DD HH-MM-SS.png" (" (2)", " (3)"... when taken), never
    // over an existing file. Returns the path, or empty (with an error line) when it could not be written.
    static std::string SaveScreenshot();
    // The folder SaveScreenshot writes into, from the environment as it is now.
    static std::string PicturesFolder();
    // Told after a screenshot the player asked for (F12): the path written, empty when none was. The
    // window calls TellTakenByKey; screenshots that code asks for are not told.
    static inline std::function<void(const std::string& path)> onTakenByKey;
    static void TellTakenByKey(const std::string& path) {
        if (onTakenByKey) onTakenByKey(path);
    }
    // A screenshot the player asks for (F12, or its button in the browser): saved at the end of the frame
    // and told. The window installs `requestForPlayer`; without a window nothing is taken.
    static inline std::function<void()> requestForPlayer;
    static void RequestForPlayer() {
        if (requestForPlayer) requestForPlayer();
    }
};

// Development-only lines in track space, for the frame in which they were added (kept until the frame's
// present). Where they are shown (SetShown: the laboratory program, and builds configured with
// TALOMIR_DEVELOPMENT), the renderer draws them after each camera's own draws, through that camera, in
// their colours, over everything (no depth test), except in cameras that draw no layer (clear-only
// backgrounds); elsewhere they are only listed, for tests and tools.
struct DebugDraw {
    static void Line(const glm::vec3& from, const glm::vec3& to, const glm::vec4& color);
    struct LineRecord {
        glm::vec3 from, to;
        glm::vec4 color;
    };
    // The lines added since the last frame's present.
    static const std::vector<LineRecord>& lines();
    // Forgets them (the renderer does this after each present).
    static void ClearLines();
    // Whether the renderer draws them (off by default except in development builds).
    static void SetShown(bool shown);
    static bool shown();
    // Draws this frame's lines through the current viewport with a camera's view and projection (the
    // renderer calls it after each camera; one draw of all lines).
    static void DrawLines(const glm::mat4& viewProjection, int cameraIndex);
};
