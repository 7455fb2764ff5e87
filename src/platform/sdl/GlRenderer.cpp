// Sections, in order: GL objects of the engine's resources; formats and error names; built-in shaders;
// the backend: targets, clears, draws, copies, uploads, read-back; start-up and GL errors; textures and
// samplers; meshes; shaders and their programs; uniforms and blending; making the backend.
#include "platform/sdl/GlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <glm/gtc/type_ptr.hpp>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/Log.h"
#include "platform/sdl/Assets.h"
#include "platform/sdl/GlApi.h"

namespace {

// ---- GL objects of the engine's resources --------------------------------------------------------------

// Set to false when the backend goes, so resources that outlive it do not touch a dead context.
using AliveFlag = std::shared_ptr<bool>;

// The GL side of a Texture2D or a RenderTexture, owned by the texture's gpu pointer. Width, height
// and format record what storage was allocated, so TextureOf can tell when the texture has
// outgrown it and needs a new object.
struct GlTexture : GpuResource {
    std::weak_ptr<bool> alive;
    GLuint texture = 0;
    GLuint framebuffer = 0;  // render targets
    GLuint depth = 0;        // render targets with a depth buffer
    int width = 0, height = 0;
    TextureFormat format = TextureFormat::RGBA8;
    bool mips = false;
    // Sampling state last given to GL (-1: not yet).
    int filter = -1, wrap = -1;
    // Runs when the texture dies or when TextureOf replaces its object. The lock fails once the
    // renderer's own shared flag is gone, and the flag reads false while the renderer is being
    // torn down; in both cases GL is left alone.
    ~GlTexture() override {
        auto a = alive.lock();
        if (!a || !*a) return;
        if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
        if (depth) glDeleteRenderbuffers(1, &depth);
        if (texture) glDeleteTextures(1, &texture);
    }
};

// Vertex array, vertex buffer and index buffer of one Mesh. The version is that of the mesh data
// last uploaded, and indexCount belongs to the same upload, so a draw takes its count from here
// and not from the mesh.
struct GlMesh : GpuResource {
    std::weak_ptr<bool> alive;
    GLuint vao = 0, vbo = 0, ibo = 0;
    uint64_t version = 0;
    GLsizei indexCount = 0;
    ~GlMesh() override {
        auto a = alive.lock();
        if (!a || !*a) return;
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ibo);
    }
};

// One active uniform as found after linking. The type decides which glUniform call sets it, since
// GL rejects a call that does not fit the declared type.
struct Uniform {
    std::string name;
    GLint location;
    GLenum type;
};

// A linked vertex and fragment program, kept in the Shader's gpu pointer and so shared by the
// materials that use that shader. A failed build is kept too, with failed set, so it is not tried
// again until the shader's version changes.
struct GlProgram : GpuResource {
    std::weak_ptr<bool> alive;
    GLuint program = 0;
    uint64_t version = 0;
    bool failed = false;
    std::vector<Uniform> uniforms;
    ~GlProgram() override {
        auto a = alive.lock();
        if (!a || !*a) return;
        if (program) glDeleteProgram(program);
    }
};

// ---- Formats and error names ---------------------------------------------------------------------------

GLenum InternalFormat(TextureFormat f) {
    switch (f) {
        case TextureFormat::R8:
            return GL_R8;
        case TextureFormat::RGB8:
            return GL_RGB8;
        case TextureFormat::RGBA8:
            return GL_RGBA8;
    }
    return GL_RGBA8;
}
GLenum PixelFormat(TextureFormat f) {
    switch (f) {
        case TextureFormat::R8:
            return GL_RED;
        case TextureFormat::RGB8:
            return GL_RGB;
        case TextureFormat::RGBA8:
            return GL_RGBA;
    }
    return GL_RGBA;
}

const char* ErrorName(GLenum e) {
    switch (e) {
        case GL_INVALID_ENUM:
            return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE:
            return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION:
            return "GL_INVALID_OPERATION";
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            return "GL_INVALID_FRAMEBUFFER_OPERATION";
        case GL_OUT_OF_MEMORY:
            return "GL_OUT_OF_MEMORY";
        default:
            return "GL error";
    }
}

// ---- Built-in shaders ----------------------------------------------------------------------------------

// The vertex stage of every shader file that has none of its own.
constexpr const char* kStandardVertexSource = R"(
uniform mat4 _MVP;
in vec3 _Position;
in vec2 _UV;
in vec4 _VertexColor;
out vec2 uv;
out vec4 tint;
void main() {
    uv = _UV;
    tint = _VertexColor;
    gl_Position = _MVP * vec4(_Position, 1.0);
}
)";

// The plain copy: the source stretched over the whole target, no blending.
constexpr const char* kCopySource = R"(
#ifdef VERTEX
in vec3 _Position;
in vec2 _UV;
out vec2 uv;
void main() {
    uv = _UV;
    gl_Position = vec4(_Position.xy * 2.0, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
in vec2 uv;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, uv); }
#endif
)";

// Lines of GL errors are capped so a fault that repeats every frame does not flood the log.
constexpr int kMaxErrorLines = 20;
// In a browser each glGetError is a round trip to its GPU process that waits until every command sent
// before it has run, which kept the page's thread idle for most of each frame: there the errors are
// looked for once a second instead of twice a frame.
#if defined(__EMSCRIPTEN__)
constexpr int kFramesPerErrorCheck = 60;
#else
constexpr int kFramesPerErrorCheck = 1;
#endif

// ---- The backend: targets, clears, draws, copies, uploads, read-back -----------------------------------

class GlRenderer : public RenderBackend {
  public:
    // Reads the version first, because the compute flag rests on it, and turns on debug output
    // before making any objects, so that errors in the rest of the set-up are reported too.
    GlRenderer(SDL_Window* window, bool gles)
        : window_(window), gles_(gles), alive_(std::make_shared<bool>(true)) {
        GLint major = 0, minor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        // Compute shaders came with ES 3.1 and desktop GL 4.3. A 4.2 desktop context gives false,
        // a 4.3 one true, which matches the #version lines ComputeProgramOf puts before its
        // sources.
        compute_ =
            gles_ ? (major > 3 || (major == 3 && minor >= 1)) : (major > 4 || (major == 4 && minor >= 3));
        Log::Info(std::string("Renderer: ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) +
                  " on " + reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        EnableDebugOutput();
        // Pixel rows are packed without padding. An RGB8 row 5 pixels wide is 15 bytes; with GL's
        // default alignment of 4 it would step 16 and skew each row after the first.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glDisable(GL_CULL_FACE);
        // 1 x 1 stand-ins: white for a texture property that is not set, transparent black for an empty one.
        white_ = MakeSolid(255);
        clear_ = MakeSolid(0);
        // The source is registered before the shader is looked up. SourceOf prefers a registered
        // source to an asset file, so Copy needs no file on disk; its program is built at the
        // first Copy.
        Shader::RegisterSource("Hidden/Copy", kCopySource);
        copyShader_ = Shader::Find("Hidden/Copy");
        CheckErrors("start-up");
    }

    ~GlRenderer() override {
        glDeleteTextures(1, &white_);
        glDeleteTextures(1, &clear_);
        *alive_ = false;
    }

    const char* name() const override { return gles_ ? "OpenGL ES" : "OpenGL"; }
    bool supportsCompute() const override { return compute_; }

    // The size in pixels, which on a high-density display can be larger than the window size SDL
    // reports in screen coordinates.
    glm::ivec2 screenSize() const override {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        return {w, h};
    }

    void BeginFrame() override {
        if (++framesUnchecked_ < kFramesPerErrorCheck) return;
        framesUnchecked_ = 0;
        CheckErrors(kFramesPerErrorCheck == 1 ? "the previous frame" : "the previous frames");
    }

    void TallyState(const std::string& program, int blend, bool depthTest, bool depthWrite) {
        if (!tallyStates_) return;
        GLint fb = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
        const std::string key = program + (fb ? " rt" : " screen") + " blend " + std::to_string(blend) +
                                (depthTest ? (depthWrite ? " depth rw" : " depth r") : " no depth") +
                                samplerKey_;
        if (states_.insert(key).second) Log::Info("GL state " + std::to_string(states_.size()) + ": " + key);
    }

    bool ReadsTime(const Shader& shader) const override {
        // A program not built yet (or built for an older source) may read it.
        const auto* p = dynamic_cast<const GlProgram*>(shader.gpu.get());
        if (!p || p->owner != serial() || p->version != shader.version) return true;
        return std::any_of(p->uniforms.begin(), p->uniforms.end(),
                           [](const Uniform& u) { return u.name == "_Time"; });
    }

    // Null selects framebuffer 0. A render target gets its texture and framebuffer here if it has
    // none of the right size; an empty target has no GL texture and falls back to framebuffer 0 as
    // well.
    void SetTarget(RenderTexture* target) override {
        if (!target) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return;
        }
        GlTexture* t = TargetOf(*target);
        glBindFramebuffer(GL_FRAMEBUFFER, t ? t->framebuffer : 0);
    }

    void SetViewport(const RectInt& v) override {
        viewport_ = v;
        // GL raises GL_INVALID_VALUE for a negative width or height, so these are held at zero,
        // which draws nothing.
        glViewport(v.x, v.y, std::max(v.width, 0), std::max(v.height, 0));
    }

    void Clear(const RectInt& area, bool color, bool depth, const glm::vec4& c) override {
        // glClear ignores the viewport and would wipe the whole target, so the scissor rectangle
        // is what limits it to the area.
        glEnable(GL_SCISSOR_TEST);
        glScissor(area.x, area.y, std::max(area.width, 0), std::max(area.height, 0));
        GLbitfield mask = 0;
        if (color) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(c.r, c.g, c.b, c.a);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if (depth) {
            // glClear obeys the depth mask, and Draw leaves it off after a blended or untested
            // draw. Without this line the depth buffer would keep its old contents.
            glDepthMask(GL_TRUE);
            glClearDepthf(1.f);
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        glClear(mask);
        glDisable(GL_SCISSOR_TEST);
    }

    void Draw(const DrawCommand& command) override {
        if (!command.mesh || !command.material || !command.material->shader) return;
        GlProgram* program = ProgramOf(*command.material->shader);
        if (!program) return;
        GlMesh* mesh = MeshOf(*command.mesh);
        if (!mesh || mesh->indexCount == 0) return;
        const Material& material = *command.material;

        glUseProgram(program->program);
        samplerKey_.clear();
        SetUniforms(*program, material, command.mvp);
        TallyState(command.material->shader->name(), int(material.blend), command.state.depthTest,
                   material.blend == BlendMode::Opaque);
        ApplyBlend(material.blend);
        if (command.state.depthTest) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
            glDepthMask(material.blend == BlendMode::Opaque ? GL_TRUE : GL_FALSE);
        } else {
            glDisable(GL_DEPTH_TEST);
            glDepthMask(GL_FALSE);
        }
        if (command.state.scissor) {
            const RectInt& s = *command.state.scissor;
            glEnable(GL_SCISSOR_TEST);
            glScissor(s.x, s.y, std::max(s.width, 0), std::max(s.height, 0));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindVertexArray(mesh->vao);
        glDrawElements(command.topology == Topology::Lines ? GL_LINES : GL_TRIANGLES, mesh->indexCount,
                       GL_UNSIGNED_INT, nullptr);
        glBindVertexArray(0);
        glDisable(GL_SCISSOR_TEST);
    }

    void Copy(const Texture& source) override {
        GlProgram* program = ProgramOf(*copyShader_);
        GlMesh* mesh = MeshOf(*Mesh::Quad());
        if (!program || !mesh) return;
        glUseProgram(program->program);
        glActiveTexture(GL_TEXTURE0);
        samplerKey_.clear();
        BindSampler(&source);
        TallyState("Hidden/Copy", -1, false, false);
        for (const Uniform& u : program->uniforms)
            if (u.name == "_MainTex") glUniform1i(u.location, 0);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_SCISSOR_TEST);
        glBindVertexArray(mesh->vao);
        glDrawElements(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_INT, nullptr);
        glBindVertexArray(0);
    }

    void Upload(Texture2D& texture, bool updateMipmaps) override {
        if (texture.empty()) return;
        // Asked not to upload, TextureOf returns null when no GL object of the right size and
        // format exists. That separates a first upload, which takes the whole image and builds the
        // mipmaps, from an update of the changed part.
        GlTexture* t = TextureOf(texture, /*uploadIfNew=*/false);
        if (!t) {
            TextureOf(texture, true);  // made and filled whole
            return;
        }
        const RectInt d = texture.dirtyRect();
        glBindTexture(GL_TEXTURE_2D, t->texture);
        if (d.width > 0 && d.height > 0) {
            // Only the changed rectangle: rows of the whole texture, starting at its corner.
            const int bpp = BytesPerPixel(texture.format());
            // Tells GL that the next row starts a full texture width further on, not one rectangle
            // width. For a change at x 2, y 3 in a texture 16 wide with 4 bytes a pixel, start is
            // (3 * 16 + 2) * 4 = 200 bytes in, and each row then steps 64 bytes.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, texture.width());
            const uint8_t* start =
                texture.data().data() + (size_t(d.y) * size_t(texture.width()) + size_t(d.x)) * size_t(bpp);
            glTexSubImage2D(GL_TEXTURE_2D, 0, d.x, d.y, d.width, d.height, PixelFormat(texture.format()),
                            GL_UNSIGNED_BYTE, start);
            // Back to 0, meaning rows as wide as the upload itself; the full uploads in TextureOf
            // and MakeSolid count on it.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        }
        // Runs even when the changed rectangle is empty, so a caller can ask for fresh mipmaps
        // alone.
        if (t->mips && updateMipmaps) glGenerateMipmap(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    // Reads RGBA bytes from the framebuffer bound at the moment, bottom row first as GL orders
    // them. An area with a zero or negative side gives an empty vector and makes no GL call.
    std::vector<uint8_t> ReadPixels(const RectInt& area) override {
        std::vector<uint8_t> bytes(size_t(std::max(area.width, 0)) * size_t(std::max(area.height, 0)) * 4, 0);
        if (bytes.empty()) return bytes;
        glReadPixels(area.x, area.y, area.width, area.height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        return bytes;
    }

    void Present() override {
        if (kFramesPerErrorCheck == 1) CheckErrors("drawing the frame");
        ++frames_;
        if (tallyStates_ && states_.size() != statesLogged_) {
            Log::Info("GL states after frame " + std::to_string(frames_) + ": " +
                      std::to_string(states_.size()));
            statesLogged_ = states_.size();
        }
        SDL_GL_SwapWindow(window_);
    }

  private:
    // ---- Start-up and GL errors ------------------------------------------------------------------------

    GLuint MakeSolid(uint8_t value) {
        GLuint t = 0;
        const uint8_t px[4] = {value, value, value, value};
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        return t;
    }

    void EnableDebugOutput() {
        // epoxy gives the version as major * 10 + minor, so 32 is ES 3.2 and 43 is GL 4.3, the
        // versions that took debug output into the core. Older contexts can still offer it through
        // the extension.
        const bool available = gles_ ? (epoxy_gl_version() >= 32 || epoxy_has_gl_extension("GL_KHR_debug"))
                                     : (epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug"));
        if (!available) return;
        glEnable(GL_DEBUG_OUTPUT);
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);  // messages arrive on the main thread, in the failing call
        glDebugMessageCallback(&GlRenderer::OnDebugMessage, this);
        debugOutput_ = true;
    }

    static void GLAPIENTRY OnDebugMessage(GLenum source, GLenum type, GLuint, GLenum severity, GLsizei length,
                                          const GLchar* message, const void* user) {
        // Lets errors of any severity and high-severity messages of any type through; the rest,
        // such as performance hints, is dropped.
        if (type != GL_DEBUG_TYPE_ERROR && severity != GL_DEBUG_SEVERITY_HIGH) return;
        // Compile and link failures are logged with the shader's name where they happen.
        if (source == GL_DEBUG_SOURCE_SHADER_COMPILER) return;
        auto* self = const_cast<GlRenderer*>(static_cast<const GlRenderer*>(user));
        if (self->errorLines_ >= kMaxErrorLines) return;
        ++self->errorLines_;
        // A negative length means the driver passed a null-terminated message, so its length is
        // measured here.
        Log::Error("GL: " + std::string(message, length >= 0 ? size_t(length) : std::strlen(message)));
    }

    // glGetError hands out one pending error per call, so it is asked until none is left. The
    // limit of 8 ends the loop even if the driver keeps returning errors.
    void CheckErrors(const char* where) {
        for (int i = 0; i < 8; ++i) {
            const GLenum e = glGetError();
            if (e == GL_NO_ERROR) return;
            // With debug output the driver has already said what went wrong, in its own words.
            if (debugOutput_ || errorLines_ >= kMaxErrorLines) continue;
            ++errorLines_;
            Log::Error(std::string("GL error ") + ErrorName(e) + " while " + where);
            if (errorLines_ == kMaxErrorLines) Log::Error("GL: further errors are not logged");
        }
    }

    // ---- Textures and samplers -------------------------------------------------------------------------

    // The GL texture of a texture, made when missing (and, for a Texture2D, filled from its pixels when
    // `uploadIfNew`). Render targets get their framebuffer too.
    GlTexture* TextureOf(const Texture& texture, bool uploadIfNew) {
        if (texture.empty()) return nullptr;
        auto* t = dynamic_cast<GlTexture*>(texture.gpu.get());
        // Null here means a render target. Those are always stored as RGBA8, so only a Texture2D
        // has its format compared.
        const auto* t2d = dynamic_cast<const Texture2D*>(&texture);
        if (t && t->owner == serial() && t->width == texture.width() && t->height == texture.height() &&
            (!t2d || t->format == t2d->format()))
            return t;
        if (t2d && !uploadIfNew) return nullptr;

        auto made = std::make_unique<GlTexture>();
        made->owner = serial();
        made->alive = alive_;
        made->width = texture.width();
        made->height = texture.height();
        glGenTextures(1, &made->texture);
        glBindTexture(GL_TEXTURE_2D, made->texture);
        if (t2d) {
            made->format = t2d->format();
            made->mips = t2d->mipmapCount() > 1;
            glTexImage2D(GL_TEXTURE_2D, 0, GLint(InternalFormat(made->format)), made->width, made->height, 0,
                         PixelFormat(made->format), GL_UNSIGNED_BYTE, t2d->data().data());
            if (made->mips) glGenerateMipmap(GL_TEXTURE_2D);
        } else {
            // Whatever is not a Texture2D is taken to be a RenderTexture without a check. A new
            // kind of Texture would need its own branch before this one.
            auto* rt = static_cast<const RenderTexture*>(&texture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, made->width, made->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
            // A target can be made in the middle of a draw, when a material samples one that has
            // not been used yet. The framebuffer being drawn to is remembered and bound again
            // below, or the draw would land in the new target.
            GLint previous = 0;
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
            glGenFramebuffers(1, &made->framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, made->framebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, made->texture, 0);
            if (rt->hasDepthBuffer()) {
                glGenRenderbuffers(1, &made->depth);
                glBindRenderbuffer(GL_RENDERBUFFER, made->depth);
                glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, made->width, made->height);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, made->depth);
            }
            const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
            if (status != GL_FRAMEBUFFER_COMPLETE)
                Log::Error("Render target " + std::to_string(made->width) + "x" +
                           std::to_string(made->height) + " is incomplete (status " + std::to_string(status) +
                           ")");
            // A fresh target starts transparent black, as the headless one does.
            glDisable(GL_SCISSOR_TEST);
            // glClear obeys the colour mask just as it obeys the scissor, so both are opened
            // first. Only colour is cleared; the depth buffer has no defined contents until Clear
            // is called with depth.
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        GlTexture* raw = made.get();
        // Hands ownership to the texture and destroys the object it held before. The raw pointer
        // returned stays valid until the texture is replaced again or dies.
        texture.gpu = std::move(made);
        return raw;
    }

    GlTexture* TargetOf(const RenderTexture& target) { return TextureOf(target, true); }

    // Binds a texture to the active unit with its filtering and wrap; stand-ins for none or empty ones.
    void BindSampler(const Texture* texture) {
        if (!texture) {
            glBindTexture(GL_TEXTURE_2D, white_);
            if (tallyStates_) samplerKey_ += " [white]";
            return;
        }
        GlTexture* t = TextureOf(*texture, true);
        if (!t) {
            glBindTexture(GL_TEXTURE_2D, clear_);
            if (tallyStates_) samplerKey_ += " [clear]";
            return;
        }
        if (tallyStates_) {
            // Sides that are powers of two sample through other code in a software driver.
            const auto pot = [](int n) { return n > 0 && (n & (n - 1)) == 0; };
            samplerKey_ += " [format " + std::to_string(int(t->format)) + " filter " +
                           std::to_string(int(texture->filterMode)) + " wrap " +
                           std::to_string(int(texture->wrapMode)) + (t->mips ? " mips" : "") +
                           (pot(t->width) ? " pot" : " npot") + (pot(t->height) ? " pot" : " npot") + "]";
        }
        glBindTexture(GL_TEXTURE_2D, t->texture);
        const int filter = int(texture->filterMode), wrap = int(texture->wrapMode);
        if (t->filter != filter) {
            const bool point = texture->filterMode == FilterMode::Point;
            GLint minFilter = point ? GL_NEAREST : GL_LINEAR;
            if (t->mips) minFilter = point ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
            t->filter = filter;
        }
        if (t->wrap != wrap) {
            const GLint mode = texture->wrapMode == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
            t->wrap = wrap;
        }
    }

    // ---- Meshes ----------------------------------------------------------------------------------------

    GlMesh* MeshOf(const Mesh& mesh) {
        auto* m = dynamic_cast<GlMesh*>(mesh.gpu.get());
        if (!m || m->owner != serial()) {
            auto made = std::make_unique<GlMesh>();
            made->owner = serial();
            made->alive = alive_;
            glGenVertexArrays(1, &made->vao);
            glGenBuffers(1, &made->vbo);
            glGenBuffers(1, &made->ibo);
            glBindVertexArray(made->vao);
            glBindBuffer(GL_ARRAY_BUFFER, made->vbo);
            // The index buffer binding and the attribute layout are recorded in the bound vertex
            // array, so this is done once per mesh and a draw needs only the vertex array.
            // Attributes 0, 1 and 2 match the locations ProgramOf binds before linking.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, made->ibo);
            const GLsizei stride = sizeof(Vertex);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, position));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, uv));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, color));
            glBindVertexArray(0);
            m = made.get();
            mesh.gpu = std::move(made);
        }
        if (m->version != mesh.version) {
            // Binding the vertex array brings its index buffer along, so the index upload below
            // goes to this mesh. The vertex buffer binding is not part of that state and is set by
            // hand.
            glBindVertexArray(m->vao);
            glBindBuffer(GL_ARRAY_BUFFER, m->vbo);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.vertices.size() * sizeof(Vertex)),
                         mesh.vertices.data(), GL_DYNAMIC_DRAW);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * sizeof(uint32_t)),
                         mesh.indices.data(), GL_DYNAMIC_DRAW);
            glBindVertexArray(0);
            m->indexCount = GLsizei(mesh.indices.size());
            m->version = mesh.version;
        }
        return m;
    }

    // ---- Shaders and their programs --------------------------------------------------------------------

    std::string SourceOf(const Shader& shader) {
        if (const std::string* registered = Shader::RegisteredSource(shader.name())) return *registered;
        const auto path = Assets::Path("shaders/" + shader.name() + ".glsl");
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            Log::Error("Shader \"" + shader.name() + "\": no source at " + path.string());
            return {};
        }
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The compiler's message for a shader that failed, without its trailing newlines.
    static std::string ShaderInfoLog(GLuint s) {
        GLint length = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &length);
        // GL's length counts the terminating null and is 0 when there is no message, so at least
        // one byte is kept. A log of "bad", a newline and the null has length 5 and comes out as
        // "bad".
        std::string message(size_t(std::max(length, 1)), '\0');
        glGetShaderInfoLog(s, length, nullptr, message.data());
        while (!message.empty() && (message.back() == '\0' || message.back() == '\n')) message.pop_back();
        return message;
    }

    // Compiles one stage out of a source that may hold both; the VERTEX or FRAGMENT define picks
    // the part. Returns 0 after logging the failure, and on success the caller owns the shader
    // object.
    GLuint CompileStage(const Shader& shader, GLenum stage, const std::string& source) {
        const std::string header =
            std::string(gles_ ? "#version 300 es\n" : "#version 330 core\n") +
            (stage == GL_VERTEX_SHADER ? "#define VERTEX 1\n" : "#define FRAGMENT 1\n") +
            "precision highp float;\nprecision highp int;\n#line 1\n";
        const std::string full = header + source;
        const char* text = full.c_str();
        GLuint s = glCreateShader(stage);
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        GLint ok = GL_FALSE;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            const std::string message = ShaderInfoLog(s);
            Log::Error("Shader \"" + shader.name() + "\" (" +
                       (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                       ") failed to compile: " + message);
            glDeleteShader(s);
            return 0;
        }
        return s;
    }

    // The linked program of a shader, or nullptr when it cannot be built (logged once per version).
    GlProgram* ProgramOf(const Shader& shader) {
        auto* p = dynamic_cast<GlProgram*>(shader.gpu.get());
        if (p && p->owner == serial() && p->version == shader.version) return p->failed ? nullptr : p;

        auto made = std::make_unique<GlProgram>();
        made->owner = serial();
        made->alive = alive_;
        made->version = shader.version;
        p = made.get();
        // The old program goes before the new one is built, so a shader whose new version fails
        // stops drawing instead of falling back to its earlier version.
        shader.gpu = std::move(made);
        p->failed = true;

        const std::string source = SourceOf(shader);
        if (source.empty()) return nullptr;
        // The literal text "#ifdef VERTEX" is the sign of an own vertex stage. A file that spells
        // the test differently, such as with #if defined, gets the standard one.
        const bool ownVertex = source.find("#ifdef VERTEX") != std::string::npos;
        GLuint vs = CompileStage(shader, GL_VERTEX_SHADER, ownVertex ? source : kStandardVertexSource);
        // The fragment stage is not tried after a vertex failure, which keeps the log to the first
        // fault. If only the fragment stage fails, the finished vertex shader is deleted below.
        GLuint fs = vs ? CompileStage(shader, GL_FRAGMENT_SHADER, source) : 0;
        if (!vs || !fs) {
            if (vs) glDeleteShader(vs);
            return nullptr;
        }
        GLuint program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        // Attribute locations take effect at link time, so they must be set before glLinkProgram.
        // They are the slots MeshOf fills, which lets any mesh be drawn with any program.
        glBindAttribLocation(program, 0, "_Position");
        glBindAttribLocation(program, 1, "_UV");
        glBindAttribLocation(program, 2, "_VertexColor");
        glLinkProgram(program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            GLint length = 0;
            glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
            std::string message(size_t(std::max(length, 1)), '\0');
            glGetProgramInfoLog(program, length, nullptr, message.data());
            while (!message.empty() && (message.back() == '\0' || message.back() == '\n')) message.pop_back();
            Log::Error("Shader \"" + shader.name() + "\" failed to link: " + message);
            glDeleteProgram(program);
            return nullptr;
        }
        p->program = program;
        GLint count = 0;
        glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
        for (GLint i = 0; i < count; ++i) {
            char name[256];
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(program, GLuint(i), sizeof name, &length, &size, &type, name);
            std::string n(name, size_t(length));
            // GL reports an array by its first element, so "_Weights[0]" is stored as "_Weights".
            // glGetUniformLocation accepts the short name and gives the location of element 0.
            if (n.size() > 3 && n.ends_with("[0]")) n.resize(n.size() - 3);
            const GLint location = glGetUniformLocation(program, n.c_str());
            // Members of uniform blocks are listed as active but have no location of their own, so
            // they are left out.
            if (location >= 0) p->uniforms.push_back({n, location, type});
        }
        p->failed = false;
        return p;
    }

    // ---- Uniforms and blending -------------------------------------------------------------------------

    // Every uniform of the program gets a value on every draw: programs are shared between materials, so
    // a property one material lacks must not keep another's value.
    void SetUniforms(const GlProgram& program, const Material& material, const glm::mat4& mvp) {
        const glm::ivec2 size = viewportTargetSize();
        const float t = float(Time::time());
        // Samplers take texture units 0, 1, 2 and so on in the order the program lists them,
        // counted anew for each draw.
        int unit = 0;
        for (const Uniform& u : program.uniforms) {
            if (u.name == "_MVP") {
                glUniformMatrix4fv(u.location, 1, GL_FALSE, glm::value_ptr(mvp));
                continue;
            }
            if (u.name == "_Time") {
                // At 10 seconds the shader gets (10, 0.5, 20, 30).
                glUniform4f(u.location, t, t / 20.f, t * 2.f, t * 3.f);
                continue;
            }
            if (u.name == "_ScreenParams") {
                // For a target of 800 x 600 this is (800, 600, 0.00125, 0.00167). The divisor is
                // kept at 1 or more, so a target of size zero does not divide by zero.
                glUniform4f(u.location, float(size.x), float(size.y), 1.f / float(std::max(size.x, 1)),
                            1.f / float(std::max(size.y, 1)));
                continue;
            }
            if (u.type == GL_SAMPLER_2D) {
                glActiveTexture(GLenum(GL_TEXTURE0 + unit));
                auto texture = material.GetTexture(u.name);
                BindSampler(material.HasProperty(u.name) ? texture.get() : nullptr);
                glUniform1i(u.location, unit);
                ++unit;
                continue;
            }
            if (u.name.ends_with("_TexelSize")) {
                // The suffix is 10 characters long, so "_MainTex_TexelSize" looks up "_MainTex". A
                // texture of 256 x 128 gives (1/256, 1/128, 256, 128), and a missing one gives
                // four ones.
                auto texture = material.GetTexture(std::string_view(u.name).substr(0, u.name.size() - 10));
                const float w = texture ? float(texture->width()) : 1.f,
                            h = texture ? float(texture->height()) : 1.f;
                glUniform4f(u.location, 1.f / std::max(w, 1.f), 1.f / std::max(h, 1.f), w, h);
                continue;
            }
            const glm::vec4 v = material.GetVector(u.name);
            switch (u.type) {
                case GL_FLOAT:
                    glUniform1f(u.location, material.GetFloat(u.name));
                    break;
                case GL_INT:
                case GL_BOOL:
                    glUniform1i(u.location, material.GetInt(u.name));
                    break;
                case GL_FLOAT_VEC2:
                    glUniform2f(u.location, v.x, v.y);
                    break;
                case GL_FLOAT_VEC3:
                    glUniform3f(u.location, v.x, v.y, v.z);
                    break;
                case GL_FLOAT_VEC4:
                    glUniform4f(u.location, v.x, v.y, v.z, v.w);
                    break;
                default:
                    break;  // matrices and arrays are not material properties
            }
        }
        // Leaves unit 0 active, so texture binds made outside a draw, such as those in Upload, do
        // not land on the last sampler's unit.
        glActiveTexture(GL_TEXTURE0);
    }

    glm::ivec2 viewportTargetSize() const { return Graphics::targetSize(); }

    static void ApplyBlend(BlendMode mode) {
        switch (mode) {
            case BlendMode::Opaque:
                glDisable(GL_BLEND);
                return;
            case BlendMode::Alpha:
                glEnable(GL_BLEND);
                // Alpha has its own factors so the target gathers coverage properly: 0.5 drawn
                // over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75. With the colour factors it would come out
                // as 0.5.
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                return;
            case BlendMode::Additive:
                glEnable(GL_BLEND);
                // Adds the colour scaled by its alpha and keeps the target's alpha as it was, so a
                // glow does not make a see-through target more solid.
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
                return;
            case BlendMode::Premultiplied:
                glEnable(GL_BLEND);
                // The source colour already contains its alpha, so it is added at full strength;
                // scaling it again would darken soft edges.
                glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                return;
        }
    }

    SDL_Window* window_;
    bool gles_;
    bool compute_ = false;
    bool debugOutput_ = false;
    int errorLines_ = 0;
    int framesUnchecked_ = 0;  // frames begun since the errors were last looked for
    AliveFlag alive_;
    GLuint white_ = 0, clear_ = 0;
    RectInt viewport_{};
    std::shared_ptr<Shader> copyShader_;
    // TALOMIR_GL_STATES=1: the distinct states draws were made with (program, target, blend, depth,
    // each sampler's format, filter, wrap and mipmaps), logged per frame while they grow; a software
    // driver builds a fragment-shader variant for each.
    bool tallyStates_ = std::getenv("TALOMIR_GL_STATES") != nullptr;
    std::unordered_set<std::string> states_;
    std::string samplerKey_;
    int frames_ = 0;
    size_t statesLogged_ = 0;
};

}  // namespace

// ---- Making the backend --------------------------------------------------------------------------------

std::unique_ptr<RenderBackend> MakeGlRenderer(SDL_Window* window, bool gles) {
    return std::make_unique<GlRenderer>(window, gles);
}
