#include "platform/HeadlessRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/Scene.h"

namespace {

// The pixels of a render target under the headless backend.
struct HeadlessPixels : GpuResource {
    // Four bytes per pixel, row after row, so texel (x, y) starts at (y * width + x) * 4.
    std::vector<uint8_t> rgba;
};

// Values outside 0..1 are clamped first, so the cast cannot wrap; 0.5 gives 127.5 and rounds to
// 128.
uint8_t ToByte(float v) {
    return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

// The RGBA8 value of a texel of any source texture.
void SourceTexel(const Texture& source, const std::vector<uint8_t>* targetPixels, int x, int y,
                 uint8_t out[4]) {
    if (auto* t2d = dynamic_cast<const Texture2D*>(&source)) {
        const glm::vec4 c = t2d->GetPixel(x, y);
        // R8 and RGB8 read as opaque: a plain copy of a level texture keeps its level in red.
        for (int i = 0; i < 4; ++i) out[i] = ToByte(c[i]);
        return;
    }
    // No bounds check here: the caller must pass x and y inside the source, as Copy does by
    // limiting both to the last row and column.
    if (targetPixels) {
        const size_t i = (size_t(y) * size_t(source.width()) + size_t(x)) * 4;
        for (int c = 0; c < 4; ++c) out[c] = (*targetPixels)[i + size_t(c)];
        return;
    }
    out[0] = out[1] = out[2] = out[3] = 0;
}

}  // namespace

HeadlessRenderer::HeadlessRenderer(int screenWidth, int screenHeight)
    : width_(std::max(screenWidth, 0)), height_(std::max(screenHeight, 0)) {}

std::vector<uint8_t>& HeadlessRenderer::ScreenPixels() const {
    // Made on first use: the renderer the game installs at start-up and puts back at exit never needs
    // them (8 MB at the default size).
    const size_t bytes = size_t(width_) * size_t(height_) * 4;
    if (screen_.size() != bytes) screen_.assign(bytes, 0);
    return screen_;
}

// The cast yields nullptr when the backend in use is of another type, so callers have to test the
// result.
HeadlessRenderer* HeadlessRenderer::Installed() {
    return dynamic_cast<HeadlessRenderer*>(&Graphics::backend());
}

void HeadlessRenderer::SetScreenSize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    screen_.clear();
    // Like a resized window: when this backend draws to the screen, the viewport follows the new size.
    if (HeadlessRenderer::Installed() == this && Graphics::renderTarget() == nullptr)
        Graphics::SetRenderTarget(nullptr);
}

// The pointers refer to elements of draws_, so they hold only until the next Draw or the next
// emptying of the list.
std::vector<const HeadlessRenderer::DrawRecord*> HeadlessRenderer::DrawsOf(const std::string& object) const {
    std::vector<const DrawRecord*> found;
    for (const auto& d : draws_)
        if (d.object == object) found.push_back(&d);
    return found;
}

void HeadlessRenderer::BeginFrame() {
    draws_.clear();
    clears_.clear();
    // Equal values mark the lists as begun by a camera pass; EnterFrame relies on this to keep
    // them in later frames.
    frame_ = begun_ = Time::frameCount();
}

void HeadlessRenderer::EnterFrame() {
    // Lists a camera pass began stay until the next one begins (draws of the task pass and the end of a
    // frame belong to them); lists no pass began belong to their scene frame only.
    const uint64_t now = Time::frameCount();
    // With a pass begun in frame 5, both fields are 5 and a draw in frame 6 is added to the same
    // lists. Without one, lists of frame 3 have begun_ at another value, so the first draw in
    // frame 5 empties them and sets frame_ to 5.
    if (now == frame_ || frame_ == begun_) return;
    draws_.clear();
    clears_.clear();
    frame_ = now;
}

std::vector<uint8_t>& HeadlessRenderer::PixelsOf(const RenderTexture& target) {
    auto* pixels = dynamic_cast<HeadlessPixels*>(target.gpu.get());
    // Pixels made under a different owner are not reused: the target gets a new zeroed buffer, and
    // its former resource is released by the assignment to gpu.
    if (!pixels || pixels->owner != serial()) {
        auto made = std::make_unique<HeadlessPixels>();
        made->owner = serial();
        made->rgba.assign(size_t(target.width()) * size_t(target.height()) * 4, 0);
        pixels = made.get();
        target.gpu = std::move(made);
    }
    return pixels->rgba;
}

std::vector<uint8_t>& HeadlessRenderer::TargetPixels(glm::ivec2& size) {
    if (target_) {
        size = {target_->width(), target_->height()};
        return PixelsOf(*target_);
    }
    size = {width_, height_};
    return ScreenPixels();
}

void HeadlessRenderer::Clear(const RectInt& area, bool color, bool depth, const glm::vec4& clearColor) {
    EnterFrame();
    // Recorded before the colour test, so a depth-only clear is listed too although it changes no
    // pixel. The area is stored as given, not clipped.
    clears_.push_back({area, color, depth, clearColor, target_});
    if (!color) return;
    glm::ivec2 size;
    auto& pixels = TargetPixels(size);
    const uint8_t bytes[4] = {ToByte(clearColor.r), ToByte(clearColor.g), ToByte(clearColor.b),
                              ToByte(clearColor.a)};
    // Clips the area to the target: x = -2 with width 5 fills columns 0 to 2.
    for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, size.y); ++y)
        for (int x = std::max(area.x, 0); x < std::min(area.x + area.width, size.x); ++x)
            std::copy(bytes, bytes + 4, &pixels[(size_t(y) * size_t(size.x) + size_t(x)) * 4]);
}

// A command without a material leaves no record and does not touch the lists of an earlier frame.
void HeadlessRenderer::Draw(const DrawCommand& command) {
    if (!command.material) return;
    EnterFrame();
    DrawRecord record{command.object ? command.object->name : std::string(),
                      command.material->shader ? command.material->shader->name() : std::string(),
                      *command.material,
                      command.mvp,
                      command.state,
                      viewport_,
                      target_,
                      command.camera};
    record.topology = command.topology;
    record.vertexCount = command.mesh ? command.mesh->vertices.size() : 0;
    draws_.push_back(std::move(record));
}

void HeadlessRenderer::Copy(const Texture& source) {
    if (source.empty()) return;
    glm::ivec2 size;
    auto& pixels = TargetPixels(size);
    const std::vector<uint8_t>* sourcePixels = nullptr;
    // A render target that has no pixels yet gets them here, all 0, so copying from it writes
    // transparent black.
    if (auto* rt = dynamic_cast<const RenderTexture*>(&source)) sourcePixels = &PixelsOf(*rt);
    // Nearest texel at each destination pixel's centre.
    for (int y = 0; y < size.y; ++y) {
        // From 4 source rows to 2, rows 0 and 1 read source rows 1 and 3. The min keeps float
        // rounding from reaching one row past the end.
        const int sy =
            std::min(int((float(y) + 0.5f) * float(source.height()) / float(size.y)), source.height() - 1);
        for (int x = 0; x < size.x; ++x) {
            const int sx =
                std::min(int((float(x) + 0.5f) * float(source.width()) / float(size.x)), source.width() - 1);
            SourceTexel(source, sourcePixels, sx, sy, &pixels[(size_t(y) * size_t(size.x) + size_t(x)) * 4]);
        }
    }
}

void HeadlessRenderer::Upload(Texture2D&, bool) {
    // The pixels already live in memory, where tests read them.
}

// The result has the size asked for, even where the area leaves the target; those pixels stay 0.
// With area.x = -1, column 0 is 0 and column 1 holds target column 0.
std::vector<uint8_t> HeadlessRenderer::ReadPixels(const RectInt& area) {
    std::vector<uint8_t> out(size_t(std::max(area.width, 0)) * size_t(std::max(area.height, 0)) * 4, 0);
    glm::ivec2 size;
    const auto& pixels = TargetPixels(size);
    for (int row = 0; row < area.height; ++row) {
        const int y = area.y + row;
        if (y < 0 || y >= size.y) continue;
        for (int col = 0; col < area.width; ++col) {
            const int x = area.x + col;
            if (x < 0 || x >= size.x) continue;
            std::copy_n(&pixels[(size_t(y) * size_t(size.x) + size_t(x)) * 4], 4,
                        &out[(size_t(row) * size_t(area.width) + size_t(col)) * 4]);
        }
    }
    return out;
}
