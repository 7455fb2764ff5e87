// The backend-independent part of the renderer: resources, materials, cameras and their order, the
// temporary pool, blits and captures. The backends only draw, clear, copy and read back.
//
// Sections, in order: the backend slot, the picture's hash (a frame at rest that would draw the same picture
// is skipped) and small helpers; textures; the pool of temporary targets; shaders and materials; meshes and
// renderers; cameras; graphics (the cameras in order, draws, blits, the UI pass); the screen capture; debug
// lines.
#include "platform/Renderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <unordered_map>

#include "platform/HeadlessRenderer.h"
#include "platform/Log.h"
#include "platform/RenderBackend.h"

namespace {

struct GraphicsState {
    std::unique_ptr<RenderBackend> backend;
    RenderTexture* target = nullptr;
    RectInt viewport{};
    // The frame's picture as a hash of what the render slots ask for (the change probe compares it with
    // the one of the last frame drawn); while probing nothing reaches the backend.
    bool probing = false;
    uint64_t signature = 0;
    uint64_t drawnSignature = 0;
    bool drawn = false;
    // Inside Graphics::RenderCameras: its draws into camera targets are the frame's own.
    bool inCameras = false;
};


// The first call installs a headless renderer, so drawing and size queries work before
// InstallBackend has run. The viewport then starts as that backend's whole screen.
GraphicsState& State() {
    static GraphicsState state;
    if (!state.backend) {
        state.backend = std::make_unique<HeadlessRenderer>();
        auto size = state.backend->screenSize();
        state.viewport = {0, 0, size.x, size.y};
    }
    return state;
}

// FNV-1a over 64-bit words: the picture hash needs no strength, only to change when its inputs do.
constexpr uint64_t kHashSeed = 0xcbf29ce484222325ull;
void HashWord(uint64_t& h, uint64_t word) {
    h = (h ^ word) * 0x100000001b3ull;
}
void HashBytes(uint64_t& h, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (; size >= 8; p += 8, size -= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        HashWord(h, w);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p, size);
    HashWord(h, tail ^ (uint64_t(size) << 56));
}
template <class T>
void HashValue(uint64_t& h, const T& value) {
    HashBytes(h, &value, sizeof value);
}
void HashPointer(uint64_t& h, const void* p) {
    HashWord(h, uint64_t(reinterpret_cast<uintptr_t>(p)));
}

void HashTexture(uint64_t& h, const Texture* texture) {
    HashPointer(h, texture);
    if (!texture) return;
    HashValue(
        h, glm::ivec4(texture->width(), texture->height(), int(texture->filterMode), int(texture->wrapMode)));
    HashWord(h, texture->changeCount());
}

void HashMaterial(uint64_t& h, const Material& material) {
    HashPointer(h, material.shader.get());
    HashValue(h, glm::ivec2(material.renderQueue, int(material.blend)));
    for (const auto& [name, value] : material.properties()) {
        HashBytes(h, name.data(), name.size());
        HashWord(h, value.index());
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::shared_ptr<Texture>>)
                    HashTexture(h, v.get());
                else
                    HashValue(h, v);
            },
            value);
    }
    // A shader that reads the clock changes its picture every frame.
    if (material.shader && State().backend->ReadsTime(*material.shader)) HashValue(h, Time::time());
}

// Counts a change of the current target's pixels made outside the cameras' pass.
void MarkTargetWritten() {
    GraphicsState& st = State();
    if (st.target && !st.inCameras && !st.probing) st.target->MarkChanged();
}

// Clamps before scaling, so out-of-range colours saturate instead of wrapping in the byte. Rounds
// to nearest: 0.5 gives 127.5 and becomes 128.
uint8_t ToByte(float v) {
    return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

}  // namespace

RenderBackend::RenderBackend() {
    // Counting starts at 1, so 0 is never the number of a backend. The counter is a plain integer,
    // which relies on backends being made on one thread.
    static uint64_t next = 0;
    serial_ = ++next;
}

int BytesPerPixel(TextureFormat format) {
    switch (format) {
        case TextureFormat::R8:
            return 1;
        case TextureFormat::RGB8:
            return 3;
        case TextureFormat::RGBA8:
            return 4;
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new format is not handled.
    return 4;
}

// ---- Textures ------------------------------------------------------------------------------------------

namespace {
std::atomic<int> liveTextures{0};
std::atomic<int> liveMaterials{0};
}  // namespace

Texture::Texture(int width, int height) : width_(std::max(width, 0)), height_(std::max(height, 0)) {
    ++liveTextures;
    // The unqualified names are the constructor's parameters, not the clamped members, so the
    // message shows the size that was asked for.
    if (width < 0 || height < 0)
        Log::Error("Texture: negative size " + std::to_string(width) + "x" + std::to_string(height) +
                   " taken as empty");
}

Texture::~Texture() {
    --liveTextures;
}

int Texture::liveCount() {
    return liveTextures.load();
}

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : Texture(width, height), format_(format), mipChain_(mipChain) {
    // Pixels start as zero bytes in tightly packed rows, without padding. The whole area is marked
    // dirty so that the first Apply covers all of it, even if nothing was written.
    pixels_.assign(size_t(width_) * size_t(height_) * size_t(BytesPerPixel(format_)), 0);
    dirty_ = {0, 0, width_, height_};
}

int Texture2D::mipmapCount() const {
    if (!mipChain_ || empty()) return 1;
    int levels = 1;
    // Halves the longer side, rounding down, until it reaches 1. A 256x64 texture has 9 levels
    // (256, 128, ... 1) and a 5x3 one has 3 (5, 2, 1).
    for (int size = std::max(width_, height_); size > 1; size /= 2) ++levels;
    return levels;
}

std::span<uint8_t> Texture2D::data() {
    // Writes through the returned span cannot be tracked, so the whole texture is marked dirty up
    // front. Apply resets that mark: a caller that writes again after Apply must call data() again
    // rather than keep the old span.
    Touch(0, 0, width_, height_);
    return pixels_;
}

// Grows the dirty area to the smallest rectangle holding both the old area and the new one, which
// may include untouched pixels. With {2, 2, 1, 1} dirty, touching (5, 3, 1, 1) gives {2, 2, 4, 2}.
// The rectangle is not clipped here, so callers pass one that lies inside the texture.
void Texture2D::Touch(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    // An empty area must be replaced, not merged: its origin of 0, 0 would otherwise stretch every
    // union to the texture's corner.
    if (dirty_.width <= 0 || dirty_.height <= 0) {
        dirty_ = {x, y, w, h};
        return;
    }
    int x0 = std::min(dirty_.x, x), y0 = std::min(dirty_.y, y);
    int x1 = std::max(dirty_.x + dirty_.width, x + w), y1 = std::max(dirty_.y + dirty_.height, y + h);
    dirty_ = {x0, y0, x1 - x0, y1 - y0};
}

glm::vec4 Texture2D::GetPixel(int x, int y) const {
    // Coordinates outside the texture read as transparent black; nothing is wrapped or clamped to
    // the edge.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return glm::vec4(0.f);
    const int bpp = BytesPerPixel(format_);
    // Pixels lie row after row. In an RGB8 texture 4 pixels wide, pixel (1, 2) starts at byte (2 *
    // 4 + 1) * 3 = 27.
    const uint8_t* p = &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * size_t(bpp)];
    switch (format_) {
        case TextureFormat::R8:
            return {p[0] / 255.f, 0.f, 0.f, 1.f};
        case TextureFormat::RGB8:
            return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1.f};
        case TextureFormat::RGBA8:
            return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
    }
    return glm::vec4(0.f);
}

void Texture2D::SetPixel(int x, int y, const glm::vec4& color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const int bpp = BytesPerPixel(format_);
    uint8_t* p = &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * size_t(bpp)];
    // Stores as many channels as the format has, in the order r, g, b, a: R8 keeps red alone and
    // RGB8 drops alpha. Only the memory copy changes until Apply is called.
    for (int c = 0; c < bpp; ++c) p[c] = ToByte(color[c]);
    Touch(x, y, 1, 1);
}

void Texture2D::Fill(const glm::vec4& color) {
    const int bpp = BytesPerPixel(format_);
    // The colour is converted once, outside the loop, and the bytes the format lacks are left
    // unused.
    uint8_t bytes[4] = {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
    for (size_t i = 0; i < pixels_.size(); i += size_t(bpp))
        for (int c = 0; c < bpp; ++c) pixels_[i + size_t(c)] = bytes[c];
    Touch(0, 0, width_, height_);
}

bool Texture2D::SetPixelData(std::span<const uint8_t> bytes) {
    // The size must match exactly, in this texture's own format. On a mismatch neither the pixels
    // nor the dirty area change.
    if (bytes.size() != pixels_.size()) {
        Log::Error("Texture2D::SetPixelData: " + std::to_string(bytes.size()) + " bytes for a texture of " +
                   std::to_string(pixels_.size()));
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), pixels_.begin());
    Touch(0, 0, width_, height_);
    return true;
}

void Texture2D::Apply(bool updateMipmaps) {
    Graphics::backend().Upload(*this, updateMipmaps);
    ++uploads_;
    ++changes_;
    dirty_ = {};
}

// Copies part of the current render target into the memory copy, so the caller binds the wanted
// target first and calls Apply afterwards if the GPU should see the result. Parts outside the
// target or outside this texture are skipped, and their pixels keep their old values.
void Texture2D::ReadPixels(const RectInt& source, int destX, int destY) {
    const glm::ivec2 size = Graphics::targetSize();
    // Keep the part of the source inside the target and the part of the destination inside this texture.
    int sx0 = std::max(source.x, 0), sy0 = std::max(source.y, 0);
    int sx1 = std::min(source.x + source.width, size.x), sy1 = std::min(source.y + source.height, size.y);
    // Column 0 of this texture corresponds to source column source.x - destX, and the column just
    // past its right edge to that plus width_. Limiting the source range to these values keeps the
    // writes below inside pixels_.
    sx0 = std::max(sx0, source.x - destX);
    sy0 = std::max(sy0, source.y - destY);
    sx1 = std::min(sx1, source.x - destX + width_);
    sy1 = std::min(sy1, source.y - destY + height_);
    if (sx1 <= sx0 || sy1 <= sy0) return;
    const RectInt area{sx0, sy0, sx1 - sx0, sy1 - sy0};
    std::vector<uint8_t> rgba = Graphics::backend().ReadPixels(area);
    // A backend that returns fewer bytes than the area needs leaves the texture as it was, instead
    // of being read past its end.
    if (rgba.size() < size_t(area.width) * size_t(area.height) * 4) return;
    const int bpp = BytesPerPixel(format_);
    // The destination moves by as much as was cut from the source's left and bottom. For a source
    // starting at x = -2 with destX 0, sx0 is 0 and dx0 is 2.
    const int dx0 = destX + (sx0 - source.x), dy0 = destY + (sy0 - source.y);
    // The backend's rows come bottom-up and are stored in that order, so row 0 is the lowest. The
    // source has 4 bytes per pixel; channels beyond this format's are dropped.
    for (int row = 0; row < area.height; ++row) {
        const uint8_t* src = &rgba[size_t(row) * size_t(area.width) * 4];
        uint8_t* dst = &pixels_[((size_t(dy0 + row) * size_t(width_)) + size_t(dx0)) * size_t(bpp)];
        for (int col = 0; col < area.width; ++col)
            for (int c = 0; c < bpp; ++c) dst[col * bpp + c] = src[col * 4 + c];
    }
    Touch(dx0, dy0, area.width, area.height);
}

RenderTexture::RenderTexture(int width, int height, bool depthBuffer)
    : Texture(width, height), depth_(depthBuffer) {}

std::vector<uint8_t> RenderTexture::ReadBack() const {
    // Reading needs this texture as the current target, so the caller's target and viewport are
    // saved and put back. The const_cast below is there because SetRenderTarget takes a mutable
    // pointer; this method only reads pixels.
    RenderTexture* previous = Graphics::renderTarget();
    const RectInt previousViewport = Graphics::viewport();
    Graphics::SetRenderTarget(const_cast<RenderTexture*>(this));
    std::vector<uint8_t> bytes = Graphics::backend().ReadPixels({0, 0, width_, height_});
    // The target goes first: SetRenderTarget resets the viewport to the full target, which would
    // overwrite a viewport restored earlier.
    Graphics::SetRenderTarget(previous);
    Graphics::SetViewport(previousViewport);
    return bytes;
}

// ---- The pool of temporary targets -----------------------------------------------------------------------

namespace {

// The pool shares ownership, so a listed target stays alive with no borrower. lastUsed matters
// only while the entry is not borrowed; it is then the frame of the return.
struct PoolEntry {
    std::shared_ptr<RenderTexture> target;
    bool borrowed = false;
    uint64_t lastUsed = 0;
};
struct Pool {
    std::vector<PoolEntry> entries;
    uint64_t frame = 0;
};
Pool& ThePool() {
    static Pool pool;
    return pool;
}
// Frames a returned target waits in the pool before it is freed (about three seconds at 60 fps).
constexpr uint64_t kPoolIdleFrames = 180;

}  // namespace

// Hands out the first free target with the same size and depth setting, or adds a new one. A
// reused target is not cleared here, so the borrower must clear or cover it. Sizes are compared
// after the same clamping the constructor applies, so a negative request can find its empty target
// again.
std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, bool depthBuffer) {
    Pool& pool = ThePool();
    for (auto& e : pool.entries)
        if (!e.borrowed && e.target->width() == std::max(width, 0) &&
            e.target->height() == std::max(height, 0) && e.target->hasDepthBuffer() == depthBuffer) {
            e.borrowed = true;
            e.lastUsed = pool.frame;
            return e.target;
        }
    pool.entries.push_back({std::make_shared<RenderTexture>(width, height, depthBuffer), true, pool.frame});
    return pool.entries.back().target;
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& target) {
    if (!target) return;
    Pool& pool = ThePool();
    for (auto& e : pool.entries)
        if (e.target == target) {
            // A second return is refused, because by then the target could be handed out again.
            // This check catches it only while the entry is still free.
            if (!e.borrowed) {
                Log::Warning("RenderTexture::ReleaseTemporary: the target was already given back");
                return;
            }
            e.borrowed = false;
            e.lastUsed = pool.frame;
            return;
        }
    Log::Warning("RenderTexture::ReleaseTemporary: the target is not from the temporary pool");
}

void RenderTexture::ClearTemporaryPool() {
    // Borrowed targets stay listed, so their later ReleaseTemporary still finds them.
    std::erase_if(ThePool().entries, [](const PoolEntry& e) { return !e.borrowed; });
}

int RenderTexture::temporaryCount() {
    return int(ThePool().entries.size());
}

int RenderTexture::temporaryBorrowedCount() {
    return int(std::count_if(ThePool().entries.begin(), ThePool().entries.end(),
                             [](const PoolEntry& e) { return e.borrowed; }));
}

void RenderTexture::TrimTemporaryPool() {
    Pool& pool = ThePool();
    // Each call counts as one frame, and the idle time is measured in these calls. A target
    // returned at frame 100 survives frame 280 (a difference of 180) and is freed at 281.
    ++pool.frame;
    std::erase_if(pool.entries, [&](const PoolEntry& e) {
        return !e.borrowed && pool.frame - e.lastUsed > kPoolIdleFrames;
    });
}

// ---- Shaders and materials -------------------------------------------------------------------------------

namespace {
// Shader objects and source texts are kept apart, so a shader can be looked up before its source
// is registered. Entries are never removed.
struct ShaderRegistry {
    std::unordered_map<std::string, std::shared_ptr<Shader>> shaders;
    std::unordered_map<std::string, std::string> sources;
};
ShaderRegistry& Shaders() {
    static ShaderRegistry registry;
    return registry;
}
}  // namespace

// Never returns null: an unknown name gets a new shader that is kept for later calls. There is one
// registered object per name, so a version change reaches everyone who holds it.
std::shared_ptr<Shader> Shader::Find(std::string_view name) {
    auto& shaders = Shaders().shaders;
    std::string key(name);
    auto it = shaders.find(key);
    if (it != shaders.end()) return it->second;
    auto shader = std::make_shared<Shader>(key);
    shaders.emplace(key, shader);
    return shader;
}

void Shader::RegisterSource(std::string_view name, std::string source) {
    // The text is stored before the version goes up, so whoever sees the new version also finds
    // the new source. The version rises even when the text is the same.
    Shaders().sources[std::string(name)] = std::move(source);
    ++Find(name)->version;
}

const std::string* Shader::RegisteredSource(std::string_view name) {
    auto& sources = Shaders().sources;
    auto it = sources.find(std::string(name));
    // The pointer stays valid when other shaders are registered, since unordered_map does not move
    // its elements. Registering the same name again changes the string it points to.
    return it == sources.end() ? nullptr : &it->second;
}

Material::Material(std::shared_ptr<Shader> shader) : shader(std::move(shader)) {
    // this-> is needed: the plain name means the parameter, which has already been moved from and
    // is null.
    if (this->shader) name = this->shader->name();
}

Material::LiveCounter::LiveCounter() {
    ++liveMaterials;
}
// A copy is one more live object and its destructor will subtract one. An implicit copy
// constructor would not add it, and the count would drift below the true number.
Material::LiveCounter::LiveCounter(const LiveCounter&) {
    ++liveMaterials;
}
Material::LiveCounter::~LiveCounter() {
    --liveMaterials;
}

int Material::liveCount() {
    return liveMaterials.load();
}

// Replaces the value together with its type, so a key that held a float can hold a texture
// afterwards. A key string is built only when the key is new.
void Material::Set(std::string_view key, MaterialValue value) {
    auto it = properties_.find(key);
    if (it != properties_.end())
        it->second = std::move(value);
    else
        properties_.emplace(std::string(key), std::move(value));
}

// A missing key and a value of an unsuitable type both give 0; HasProperty tells a missing key
// apart. A stored int is converted.
float Material::GetFloat(std::string_view key) const {
    auto it = properties_.find(key);
    if (it == properties_.end()) return 0.f;
    if (auto* f = std::get_if<float>(&it->second)) return *f;
    if (auto* i = std::get_if<int>(&it->second)) return float(*i);
    return 0.f;
}

int Material::GetInt(std::string_view key) const {
    auto it = properties_.find(key);
    if (it == properties_.end()) return 0;
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    // The fraction is cut off towards zero: 2.9 gives 2 and -2.9 gives -2. NaN and infinity give
    // 0, since converting them to int is undefined.
    if (auto* f = std::get_if<float>(&it->second)) return std::isfinite(*f) ? int(*f) : 0;
    return 0;
}

glm::vec4 Material::GetVector(std::string_view key) const {
    auto it = properties_.find(key);
    if (it == properties_.end()) return glm::vec4(0.f);
    if (auto* v = std::get_if<glm::vec4>(&it->second)) return *v;
    return glm::vec4(0.f);
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view key) const {
    auto it = properties_.find(key);
    if (it == properties_.end()) return nullptr;
    if (auto* t = std::get_if<std::shared_ptr<Texture>>(&it->second)) return *t;
    return nullptr;
}

bool Material::HasProperty(std::string_view key) const {
    return properties_.find(key) != properties_.end();
}

// ---- Meshes and renderers --------------------------------------------------------------------------------

std::shared_ptr<Mesh> Mesh::Quad() {
    // One mesh is shared by all callers for the whole run, so changing it would alter every quad
    // drawn with it. It is one unit wide and centred on the origin, with texture coordinate (0, 0)
    // at the lower left.
    static const std::shared_ptr<Mesh> quad = [] {
        auto mesh = std::make_shared<Mesh>();
        mesh->vertices = {
            {{-0.5f, -0.5f, 0.f}, {0.f, 0.f}, glm::vec4(1.f)},
            {{0.5f, -0.5f, 0.f}, {1.f, 0.f}, glm::vec4(1.f)},
            {{0.5f, 0.5f, 0.f}, {1.f, 1.f}, glm::vec4(1.f)},
            {{-0.5f, 0.5f, 0.f}, {0.f, 1.f}, glm::vec4(1.f)},
        };
        // Two triangles that share the diagonal from corner 0 to corner 2.
        mesh->indices = {0, 1, 2, 0, 2, 3};
        return mesh;
    }();
    return quad;
}

MeshRenderer* MeshRenderer::CreateQuad(Scene& scene, std::string name, GameObject* parent,
                                       std::shared_ptr<Material> material) {
    GameObject* object = scene.CreateObject(std::move(name), parent);
    auto* renderer = object->AddComponent<MeshRenderer>();
    renderer->material = std::move(material);
    return renderer;
}

// ---- Cameras ---------------------------------------------------------------------------------------------

namespace {
glm::ivec2 SizeOf(const RenderTexture* target) {
    return target ? glm::ivec2(target->width(), target->height()) : Graphics::backend().screenSize();
}
}  // namespace

// Rounds the two edges rather than the position and the size, so cameras side by side leave no gap
// or overlap. On a target 101 pixels wide, halves split at 0.5 meet at pixel 51 and get 51 and 50
// pixels. Edges are clamped to the target.
RectInt Camera::pixelRect() const {
    const glm::ivec2 size = SizeOf(targetTexture.get());
    auto edge = [](float v, int extent) {
        return std::clamp(int(std::lround(v * float(extent))), 0, extent);
    };
    const int x0 = edge(rect.x, size.x), x1 = edge(rect.x + rect.width, size.x);
    const int y0 = edge(rect.y, size.y), y1 = edge(rect.y + rect.height, size.y);
    return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

float Camera::aspect() const {
    const RectInt r = pixelRect();
    // An empty rectangle gives 1, which avoids a division by zero and keeps the projection matrix
    // usable.
    return r.width > 0 && r.height > 0 ? float(r.width) / float(r.height) : 1.f;
}

glm::mat4 Camera::projectionMatrix() const {
    const float a = aspect();
    // orthographicSize is half of the visible height; the half width follows from the aspect. Both
    // projections are left-handed, looking along +z, with depth from -1 to 1 in clip space.
    if (orthographic)
        return glm::orthoLH_NO(-orthographicSize * a, orthographicSize * a, -orthographicSize,
                               orthographicSize, nearClipPlane, farClipPlane);
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), a, nearClipPlane, farClipPlane);
}

// The inverse of the camera's translation and rotation. Scale is left out, so scaling the camera's
// object does not zoom or skew the view.
glm::mat4 Camera::worldToCameraMatrix() const {
    const Transform* t = transform();
    const glm::mat4 cameraToWorld =
        glm::translate(glm::mat4(1.f), t->position()) * glm::mat4_cast(t->rotation());
    return glm::inverse(cameraToWorld);
}

// Returns pixels of the camera's target in x and y, and in z the distance along the viewing
// direction, negative behind the camera. ScreenToWorldPoint expects the same z.
glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const glm::vec4 view = worldToCameraMatrix() * glm::vec4(world, 1.f);
    const glm::vec4 clip = projectionMatrix() * view;
    const RectInt r = pixelRect();
    // With a perspective projection w is 0 for a point in the camera's own plane, which has no
    // screen position; the corner of the viewport is returned instead of dividing by zero.
    if (clip.w == 0.f) return {float(r.x), float(r.y), view.z};
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {float(r.x) + (ndc.x + 1.f) * 0.5f * float(r.width),
            float(r.y) + (ndc.y + 1.f) * 0.5f * float(r.height), view.z};
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
    const RectInt r = pixelRect();
    // At least one pixel, so an empty viewport does not divide by zero.
    const float w = std::max(r.width, 1), h = std::max(r.height, 1);
    const glm::vec2 ndc{(screen.x - float(r.x)) / w * 2.f - 1.f, (screen.y - float(r.y)) / h * 2.f - 1.f};
    const float a = aspect();
    glm::vec3 view;
    if (orthographic) {
        view = {ndc.x * orthographicSize * a, ndc.y * orthographicSize, screen.z};
    } else {
        // Half the visible height at distance z is z * tanHalf. With a 90 degree field of view
        // tanHalf is 1, so at distance 10 the top edge lies 10 units above the centre.
        const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
        view = {ndc.x * screen.z * tanHalf * a, ndc.y * screen.z * tanHalf, screen.z};
    }
    return glm::vec3(glm::inverse(worldToCameraMatrix()) * glm::vec4(view, 1.f));
}

std::vector<Camera*> Camera::AllCameras(Scene& scene) {
    std::vector<Camera*> cameras;
    for (const auto& root : scene.roots())
        for (Camera* c : root->GetComponentsInChildren<Camera>())
            if (c->enabled() && !c->gameObject()->destroyPending()) cameras.push_back(c);
    // Lower depth renders first and so ends up underneath. The stable sort keeps cameras of equal
    // depth in hierarchy order, which keeps their order the same from frame to frame.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return cameras;
}

// ---- Graphics --------------------------------------------------------------------------------------------

RenderBackend& Graphics::backend() {
    return *State().backend;
}

void Graphics::InstallBackend(std::unique_ptr<RenderBackend> backend) {
    if (!backend) return;
    GraphicsState& state = State();
    state.backend = std::move(backend);
    state.target = nullptr;
    // The new backend shows nothing yet.
    state.drawn = false;
    auto size = state.backend->screenSize();
    state.viewport = {0, 0, size.x, size.y};
    state.backend->SetTarget(nullptr);
    state.backend->SetViewport(state.viewport);
}

void Graphics::InstallHeadless() {
    InstallBackend(std::make_unique<HeadlessRenderer>());
}

void Graphics::AttachTo(Scene& scene) {
    static const char kFacility = 0;
    if (!scene.AttachOnce(&kFacility)) return;
    Scene* s = &scene;
    scene.slots.renderCameras.push_back([s] { RenderCameras(*s); });
    scene.slots.changed.push_back([s] { return PictureChanged(*s); });
    scene.slots.present.push_back([] {
        State().drawnSignature = State().signature;
        State().drawn = true;
        backend().Present();
        RenderTexture::TrimTemporaryPool();
        DebugDraw::ClearLines();
    });
}

namespace {
// A main texture of zero size means there is nothing to show. A material without a main texture is
// still drawn.
bool DrawsNothing(const Material& material) {
    auto main = material.mainTexture();
    return main && main->empty();
}
}  // namespace

bool Graphics::probing() {
    return State().probing;
}

void Graphics::AddToPicture(const void* data, size_t size) {
    HashBytes(State().signature, data, size);
}

bool Graphics::PictureChanged(Scene& scene) {
    GraphicsState& st = State();
    const RenderTexture* target = st.target;
    const RectInt viewport = st.viewport;
    st.probing = true;
    for (auto& f : scene.slots.renderCameras) f();
    for (auto& f : scene.slots.renderUI) f();
    st.probing = false;
    st.target = const_cast<RenderTexture*>(target);
    st.viewport = viewport;
    // A frame that does not draw shows nothing of this frame's lines.
    DebugDraw::ClearLines();
    return !st.drawn || st.signature != st.drawnSignature;
}

void Graphics::RenderCameras(Scene& scene) {
    RenderBackend& b = backend();
    GraphicsState& st = State();
    uint64_t& h = st.signature;
    h = kHashSeed;
    st.inCameras = true;
    HashValue(h, b.screenSize());
    if (!st.probing) b.BeginFrame();

    std::vector<MeshRenderer*> renderers;
    for (const auto& root : scene.roots())
        for (MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>())
            if (r->enabled() && r->mesh && r->material && !r->gameObject()->destroyPending())
                renderers.push_back(r);

    const std::vector<Camera*> cameras = Camera::AllCameras(scene);
    for (size_t ci = 0; ci < cameras.size(); ++ci) {
        const Camera* cam = cameras[ci];
        SetRenderTarget(cam->targetTexture.get());
        const RectInt vp = cam->pixelRect();
        SetViewport(vp);
        HashPointer(h, cam->targetTexture.get());
        HashValue(h, vp);
        HashValue(h, cam->clearFlags);
        HashValue(h, cam->backgroundColor);
        if (vp.width <= 0 || vp.height <= 0) continue;
        if (cam->clearFlags == CameraClearFlags::SolidColor)
            Clear(true, true, cam->backgroundColor);
        else if (cam->clearFlags == CameraClearFlags::DepthOnly)
            Clear(false, true);

        const glm::mat4 viewProjection = cam->projectionMatrix() * cam->worldToCameraMatrix();
        const glm::vec3 eye = cam->transform()->position();
        struct Item {
            int queue;
            float distance;
            size_t order;
            MeshRenderer* renderer;
        };
        std::vector<Item> items;
        items.reserve(renderers.size());
        for (size_t i = 0; i < renderers.size(); ++i) {
            MeshRenderer* r = renderers[i];
            if (r->layer < 0 || r->layer > 31 || !(cam->cullingMask & (1u << r->layer))) continue;
            items.push_back({r->material->renderQueue, glm::distance(eye, r->transform()->position()), i, r});
        }
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            if (a.queue != b.queue) return a.queue < b.queue;
            if (a.distance != b.distance) return a.distance > b.distance;
            return a.order < b.order;
        });
        for (const Item& item : items) {
            const Material& material = *item.renderer->material;
            if (DrawsNothing(material)) continue;
            DrawCommand command;
            command.mesh = item.renderer->mesh.get();
            command.material = &material;
            command.mvp = viewProjection * item.renderer->transform()->localToWorldMatrix();
            command.state.depthTest = true;
            command.object = item.renderer->gameObject();
            command.camera = int(ci);
            HashPointer(h, command.mesh);
            HashWord(h, command.mesh->version);
            HashMaterial(h, material);
            HashValue(h, command.mvp);
            if (!st.probing) b.Draw(command);
        }
        // A camera that draws no layer only clears (the background under the 3D band): no lines there.
        if (DebugDraw::shown() && cam->cullingMask != 0) DebugDraw::DrawLines(viewProjection, int(ci));
    }
    SetRenderTarget(nullptr);
    st.inCameras = false;
}

void Graphics::SetRenderTarget(RenderTexture* target) {
    GraphicsState& state = State();
    state.target = target;
    if (!state.probing) state.backend->SetTarget(target);
    const glm::ivec2 size = SizeOf(target);
    SetViewport({0, 0, size.x, size.y});
}

RenderTexture* Graphics::renderTarget() {
    return State().target;
}

glm::ivec2 Graphics::targetSize() {
    return SizeOf(State().target);
}

void Graphics::SetViewport(const RectInt& viewport) {
    State().viewport = viewport;
    if (!State().probing) State().backend->SetViewport(viewport);
}

RectInt Graphics::viewport() {
    return State().viewport;
}

void Graphics::Clear(bool color, bool depth, const glm::vec4& clearColor) {
    if (!color && !depth) return;
    if (State().probing) return;
    MarkTargetWritten();
    backend().Clear(State().viewport, color, depth, clearColor);
}

void Graphics::DrawMeshNow(const Mesh& mesh, const Material& material, const glm::mat4& mvp,
                           const DrawState& state) {
    if (DrawsNothing(material)) return;
    DrawCommand command;
    command.mesh = &mesh;
    command.material = &material;
    command.mvp = mvp;
    command.state = state;
    if (State().probing) return;
    MarkTargetWritten();
    backend().Draw(command);
}

// Maps pixels of the current viewport to clip space, with (0, 0) at the viewport's lower left. It
// must be computed after the viewport is set.
glm::mat4 Graphics::PixelProjection() {
    const RectInt vp = State().viewport;
    return glm::ortho(0.f, float(std::max(vp.width, 1)), 0.f, float(std::max(vp.height, 1)), -1.f, 1.f);
}

void Graphics::DrawRectNow(const Rect& pixels, const Material& material, const DrawState& state) {
    // The quad is centred on its origin, so it is scaled to the size and moved to the rectangle's
    // centre. A rectangle at (10, 20) of 100x50 gets the centre (60, 45) and covers x 10 to 110
    // and y 20 to 70.
    const glm::mat4 model = glm::scale(
        glm::translate(glm::mat4(1.f),
                       glm::vec3(pixels.x + pixels.width * 0.5f, pixels.y + pixels.height * 0.5f, 0.f)),
        glm::vec3(pixels.width, pixels.height, 1.f));
    DrawMeshNow(*Mesh::Quad(), material, PixelProjection() * model, state);
}

void Graphics::Blit(const std::shared_ptr<Texture>& source, RenderTexture* dest, const Material* material) {
    if (!source || source->empty()) return;
    if (source.get() == dest) {
        Log::Error("Graphics::Blit: a texture cannot be copied into itself");
        return;
    }
    RenderTexture* previous = renderTarget();
    const RectInt previousViewport = viewport();
    SetRenderTarget(dest);
    if (material) {
        Material copy(*material);
        copy.SetMainTexture(source);
        // The unit quad scaled by 2 covers clip space exactly.
        DrawMeshNow(*Mesh::Quad(), copy, glm::scale(glm::mat4(1.f), glm::vec3(2.f, 2.f, 1.f)));
    } else if (!State().probing) {
        MarkTargetWritten();
        backend().Copy(*source);
    }
    SetRenderTarget(previous);
    SetViewport(previousViewport);
}

int Screen::width() {
    return Graphics::backend().screenSize().x;
}
int Screen::height() {
    return Graphics::backend().screenSize().y;
}

// ---- Screen capture --------------------------------------------------------------------------------------

std::shared_ptr<Texture2D> ScreenCapture::CaptureAsTexture() {
    RenderTexture* previous = Graphics::renderTarget();
    const RectInt previousViewport = Graphics::viewport();
    // Texture2D::ReadPixels reads the current target, so the screen is bound first and the
    // caller's target and viewport are restored at the end.
    Graphics::SetRenderTarget(nullptr);
    auto texture = Texture2D::Create(Screen::width(), Screen::height(), TextureFormat::RGBA8);
    texture->ReadPixels({0, 0, texture->width(), texture->height()}, 0, 0);
    texture->Apply(false);
    Graphics::SetRenderTarget(previous);
    Graphics::SetViewport(previousViewport);
    return texture;
}

// The picture travels through memory and back to the GPU, then Blit scales it to the target's
// size, which may differ from the screen's.
void ScreenCapture::CaptureIntoRenderTexture(RenderTexture& target) {
    std::shared_ptr<Texture> screen = CaptureAsTexture();
    Graphics::Blit(screen, &target);
}

// ---- Debug lines -----------------------------------------------------------------------------------------

namespace {
std::vector<DebugDraw::LineRecord>& DebugLines() {
    static std::vector<DebugDraw::LineRecord> lines;
    return lines;
}
}  // namespace

// Lines are recorded even while they are not shown, so switching them on takes effect with the
// lines already gathered for that frame.
void DebugDraw::Line(const glm::vec3& from, const glm::vec3& to, const glm::vec4& color) {
    DebugLines().push_back({from, to, color});
}

const std::vector<DebugDraw::LineRecord>& DebugDraw::lines() {
    return DebugLines();
}

void DebugDraw::ClearLines() {
    DebugLines().clear();
}

namespace {
#ifdef TALOMIR_DEVELOPMENT
bool debugLinesShown = true;
#else
bool debugLinesShown = false;
#endif
}  // namespace

void DebugDraw::SetShown(bool shown) {
    debugLinesShown = shown;
}

bool DebugDraw::shown() {
    return debugLinesShown;
}

void DebugDraw::DrawLines(const glm::mat4& viewProjection, int cameraIndex) {
    const auto& lines = DebugLines();
    if (lines.empty()) return;
    static const std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>();
    static const std::shared_ptr<Material> material = [] {
        auto m = std::make_shared<Material>("Unlit");
        m->name = "Debug lines";
        m->SetColor(glm::vec4(1.f));
        m->blend = BlendMode::Alpha;
        return m;
    }();
    for (const auto& line : lines) HashValue(State().signature, line);
    if (State().probing) return;
    mesh->vertices.clear();
    mesh->indices.clear();
    for (const auto& line : lines) {
        mesh->indices.push_back(uint32_t(mesh->vertices.size()));
        mesh->vertices.push_back({line.from, {0.f, 0.f}, line.color});
        mesh->indices.push_back(uint32_t(mesh->vertices.size()));
        mesh->vertices.push_back({line.to, {0.f, 0.f}, line.color});
    }
    mesh->MarkChanged();
    DrawCommand command;
    command.mesh = mesh.get();
    command.topology = Topology::Lines;
    command.material = material.get();
    command.mvp = viewProjection;
    command.camera = cameraIndex;
    Graphics::backend().Draw(command);
}
