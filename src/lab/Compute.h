// Compute shaders and storage buffers of the analysis laboratory: a buffer that a compute shader fills
// (the laboratory shows one through a texture). The game draws without them.
//
// What it needs: a renderer backend whose context runs compute shaders, RenderBackend::supportsCompute()
// (the GL backend on a GL ES 3.1+ context, which Mesa's llvmpipe gives as 3.2, or desktop 4.3+); the GL
// work is in GlCompute.h. Under any other backend (the headless one) buffers are plain memory and
// dispatches are only recorded (Compute::Dispatches).
//
//   GraphicsBuffer(count, stride): SetData / GetData of the whole buffer or a prefix, kept in memory and
//     mirrored in a storage buffer on the GPU.
//   ComputeShader::Find(name): the laboratory's shaders are built into it (src/lab/shaders/<name>.comp),
//     or a source registered here; one kernel (index 0, its main) per file. The version line (310 es, or
//     430 core) and default precisions are added. Storage blocks are bound by the block's name (the
//     binding point is the one the shader's layout gives); uniforms are set by name as on materials.
//
// Limits: main thread only; a dispatch waits for nothing, GetData after it waits for the GPU.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/RenderBackend.h"

struct Compute {
    // True when the installed backend can run compute shaders (never on the headless one).
    static bool Supported() { return Graphics::backend().supportsCompute(); }

    // One dispatch as it was asked for, of a backend that runs none.
    struct DispatchRecord {
        std::string shader;
        int x = 0, y = 0, z = 0;
    };
    // The dispatches asked of the installed backend while it runs no compute shaders (for tests of the
    // calling code); a newly installed backend starts with none.
    static const std::vector<DispatchRecord>& Dispatches();
};

class GraphicsBuffer {
  public:
    enum class Target { Structured };

    // `count` elements of `stride` bytes, all 0. Non-positive sizes make an empty buffer (an error line).
    GraphicsBuffer(Target target, int count, int stride);
    GraphicsBuffer(const GraphicsBuffer&) = delete;
    GraphicsBuffer& operator=(const GraphicsBuffer&) = delete;
    ~GraphicsBuffer();

    int count() const { return count_; }
    int stride() const { return stride_; }
    size_t sizeBytes() const { return bytes_.size(); }
    bool IsValid() const { return !released_ && !bytes_.empty(); }

    // Writes the start of the buffer (as many bytes as both hold).
    template <class T>
    void SetData(std::span<const T> data) {
        SetBytes(std::as_bytes(data));
    }
    // Reads the start of the buffer (what a dispatch wrote, on a backend that runs them).
    template <class T>
    void GetData(std::span<T> out) {
        GetBytes(std::as_writable_bytes(out));
    }

    // Frees the GPU side and the memory; later calls do nothing. The destructor releases too.
    void Release();

    // Backend state (backends only): the memory copy, whether it is newer than the GPU's (`cpuDirty`) or
    // older (`gpuDirty`, after a dispatch wrote the buffer).
    std::vector<uint8_t>& bytes() { return bytes_; }
    mutable std::unique_ptr<GpuResource> gpu;
    bool cpuDirty = true;
    bool gpuDirty = false;

  private:
    void SetBytes(std::span<const std::byte> data);
    void GetBytes(std::span<std::byte> out);
    int count_ = 0;
    int stride_ = 0;
    bool released_ = false;
    std::vector<uint8_t> bytes_;
};

class ComputeShader {
  public:
    explicit ComputeShader(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    // The one compute shader of that name (made on first use; a source that fails to build logs once
    // when first dispatched).
    static std::shared_ptr<ComputeShader> Find(std::string_view name);
    // Registers GLSL source (without a #version line) for a name; later dispatches compile it.
    static void RegisterSource(std::string_view name, std::string source);
    // The source of a name: the registered one, else the one built in; nullptr when neither.
    static const std::string* SourceOf(std::string_view name);

    // The kernel of that name: 0 for "CSMain" or "main" (the one kernel of a file), else -1.
    int FindKernel(std::string_view kernel) const;

    void SetBuffer(int kernelIndex, std::string_view name, std::shared_ptr<GraphicsBuffer> buffer);
    void SetFloat(std::string_view name, float value) { values_[std::string(name)] = value; }
    void SetInt(std::string_view name, int value) { values_[std::string(name)] = value; }
    void SetVector(std::string_view name, const glm::vec4& value) { values_[std::string(name)] = value; }

    // Runs kernel 0 over x * y * z thread groups. False (with one error line) when the backend runs no
    // compute shaders, the kernel is not 0 or the shader does not build.
    bool Dispatch(int kernelIndex, int x, int y, int z);

    using Value = std::variant<float, int, glm::vec4>;
    const std::map<std::string, Value, std::less<>>& values() const { return values_; }
    const std::map<std::string, std::shared_ptr<GraphicsBuffer>, std::less<>>& buffers() const {
        return buffers_;
    }

    // Backend state (backends only); bumped when the source is registered again.
    mutable std::unique_ptr<GpuResource> gpu;
    uint64_t version = 0;

  private:
    std::string name_;
    std::map<std::string, Value, std::less<>> values_;
    std::map<std::string, std::shared_ptr<GraphicsBuffer>, std::less<>> buffers_;
};
