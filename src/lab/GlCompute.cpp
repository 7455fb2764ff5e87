#include "lab/GlCompute.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lab/Compute.h"
#include "platform/Log.h"
#include "platform/RenderBackend.h"

namespace {

// A GL object made for one backend: deleted with it only while that backend (and its context) lives.
struct GlObject : GpuResource {
    std::weak_ptr<const bool> alive;
    bool Live() const {
        auto a = alive.lock();
        return a && *a;
    }
};

// A storage buffer of a GraphicsBuffer.
struct GlBuffer : GlObject {
    GLuint buffer = 0;
    size_t size = 0;
    ~GlBuffer() override {
        if (Live() && buffer) glDeleteBuffers(1, &buffer);
    }
};

struct Uniform {
    std::string name;
    GLint location;
    GLenum type;
};

// A linked compute program with its storage blocks (name -> binding point) and uniforms.
struct GlComputeProgram : GlObject {
    GLuint program = 0;
    uint64_t version = 0;
    bool failed = false;
    std::vector<std::pair<std::string, GLuint>> blocks;
    std::vector<Uniform> uniforms;
    ~GlComputeProgram() override {
        if (Live() && program) glDeleteProgram(program);
    }
};

void CheckErrors(const char* where) {
    for (int i = 0; i < 8; ++i) {
        const GLenum e = glGetError();
        if (e == GL_NO_ERROR) return;
        Log::Error("GL error " + std::to_string(e) + " while " + where);
    }
}

std::string ShaderInfoLog(GLuint s) {
    GLint length = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &length);
    std::string message(size_t(std::max(length, 1)), '\0');
    glGetShaderInfoLog(s, length, nullptr, message.data());
    while (!message.empty() && (message.back() == '\0' || message.back() == '\n')) message.pop_back();
    return message;
}

// Whether the current context is OpenGL ES (else desktop GL).
bool IsGles() {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return version && std::strstr(version, "OpenGL ES") != nullptr;
}

// The storage buffer of a GraphicsBuffer, made when missing and filled from memory when that changed.
GlBuffer* BufferOf(GraphicsBuffer& buffer) {
    const RenderBackend& backend = Graphics::backend();
    auto* b = dynamic_cast<GlBuffer*>(buffer.gpu.get());
    if (!b || b->owner != backend.serial() || b->size != buffer.bytes().size()) {
        auto made = std::make_unique<GlBuffer>();
        made->owner = backend.serial();
        made->alive = backend.lifetime();
        made->size = buffer.bytes().size();
        glGenBuffers(1, &made->buffer);
        b = made.get();
        buffer.gpu = std::move(made);
        buffer.cpuDirty = true;
    }
    if (buffer.cpuDirty) {
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, b->buffer);
        glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(b->size), buffer.bytes().data(), GL_DYNAMIC_COPY);
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
        buffer.cpuDirty = false;
    }
    return b;
}

// The linked compute program of a shader, or nullptr when it cannot be built (logged once a version).
GlComputeProgram* ComputeProgramOf(const ComputeShader& shader) {
    const RenderBackend& backend = Graphics::backend();
    auto* p = dynamic_cast<GlComputeProgram*>(shader.gpu.get());
    if (p && p->owner == backend.serial() && p->version == shader.version) return p->failed ? nullptr : p;
    auto made = std::make_unique<GlComputeProgram>();
    made->owner = backend.serial();
    made->alive = backend.lifetime();
    made->version = shader.version;
    made->failed = true;
    p = made.get();
    shader.gpu = std::move(made);

    const std::string* source = ComputeShader::SourceOf(shader.name());
    if (!source) {
        Log::Error("ComputeShader \"" + shader.name() + "\": no source built in or registered");
        return nullptr;
    }
    const std::string full = std::string(IsGles() ? "#version 310 es\n" : "#version 430 core\n") +
                             "precision highp float;\nprecision highp int;\n#line 1\n" + *source;
    const char* text = full.c_str();
    GLuint cs = glCreateShader(GL_COMPUTE_SHADER);
    glShaderSource(cs, 1, &text, nullptr);
    glCompileShader(cs);
    GLint ok = GL_FALSE;
    glGetShaderiv(cs, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        const std::string message = ShaderInfoLog(cs);
        Log::Error("ComputeShader \"" + shader.name() + "\" failed to compile: " + message);
        glDeleteShader(cs);
        return nullptr;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, cs);
    glLinkProgram(program);
    glDeleteShader(cs);
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        Log::Error("ComputeShader \"" + shader.name() + "\" failed to link");
        glDeleteProgram(program);
        return nullptr;
    }
    p->program = program;
    GLint blocks = 0;
    glGetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &blocks);
    for (GLint i = 0; i < blocks; ++i) {
        char name[256];
        GLsizei length = 0;
        glGetProgramResourceName(program, GL_SHADER_STORAGE_BLOCK, GLuint(i), sizeof name, &length, name);
        const GLenum property = GL_BUFFER_BINDING;
        GLint binding = 0;
        glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, GLuint(i), 1, &property, 1, nullptr,
                               &binding);
        p->blocks.emplace_back(std::string(name, size_t(length)), GLuint(binding));
    }
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(i), sizeof name, &length, &size, &type, name);
        std::string n(name, size_t(length));
        const GLint location = glGetUniformLocation(program, n.c_str());
        if (location >= 0) p->uniforms.push_back({n, location, type});
    }
    p->failed = false;
    return p;
}

}  // namespace

namespace GlCompute {

bool Dispatch(const ComputeShader& shader, int x, int y, int z) {
    GlComputeProgram* program = ComputeProgramOf(shader);
    if (!program) return false;
    glUseProgram(program->program);
    for (const auto& [name, binding] : program->blocks) {
        auto it = shader.buffers().find(name);
        if (it == shader.buffers().end() || !it->second || !it->second->IsValid()) {
            Log::Error("ComputeShader \"" + shader.name() + "\": no buffer set for \"" + name + "\"");
            glUseProgram(0);
            return false;
        }
        GlBuffer* b = BufferOf(*it->second);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, b->buffer);
        it->second->gpuDirty = true;
    }
    for (const Uniform& u : program->uniforms) {
        auto it = shader.values().find(u.name);
        if (it == shader.values().end()) continue;
        if (const float* f = std::get_if<float>(&it->second)) glUniform1f(u.location, *f);
        if (const int* i = std::get_if<int>(&it->second)) {
            if (u.type == GL_FLOAT)
                glUniform1f(u.location, float(*i));
            else
                glUniform1i(u.location, *i);
        }
        if (const glm::vec4* v = std::get_if<glm::vec4>(&it->second))
            glUniform4f(u.location, v->x, v->y, v->z, v->w);
    }
    glDispatchCompute(GLuint(std::max(x, 0)), GLuint(std::max(y, 0)), GLuint(std::max(z, 0)));
    // Later reads of the buffers (mapping them) and later draws see what the kernel wrote.
    glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT | GL_SHADER_STORAGE_BARRIER_BIT);
    glUseProgram(0);
    CheckErrors("a compute dispatch");
    return true;
}

void ReadBuffer(GraphicsBuffer& buffer) {
    auto* b = dynamic_cast<GlBuffer*>(buffer.gpu.get());
    if (!b || b->owner != Graphics::backend().serial() || buffer.bytes().empty()) return;
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, b->buffer);
    // ES has no glGetBufferSubData: map the range for reading.
    void* mapped = glMapBufferRange(GL_SHADER_STORAGE_BUFFER, 0, GLsizeiptr(b->size), GL_MAP_READ_BIT);
    if (mapped) {
        std::memcpy(buffer.bytes().data(), mapped, std::min(b->size, buffer.bytes().size()));
        glUnmapBuffer(GL_SHADER_STORAGE_BUFFER);
    } else {
        Log::Error("GraphicsBuffer: the storage buffer could not be read back");
    }
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
}

}  // namespace GlCompute
