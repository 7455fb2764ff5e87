#include "lab/Compute.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "lab/GlCompute.h"
#include "lab/LabShaders.h"
#include "platform/Log.h"
#include "platform/RenderBackend.h"

GraphicsBuffer::GraphicsBuffer(Target, int count, int stride) {
    if (count <= 0 || stride <= 0) {
        Log::Error("GraphicsBuffer: count " + std::to_string(count) + " and stride " +
                   std::to_string(stride) + " make no buffer");
        return;
    }
    count_ = count;
    stride_ = stride;
    bytes_.assign(size_t(count) * size_t(stride), 0);
}

GraphicsBuffer::~GraphicsBuffer() {
    Release();
}

void GraphicsBuffer::Release() {
    if (released_) return;
    released_ = true;
    gpu.reset();
    bytes_.clear();
    bytes_.shrink_to_fit();
}

void GraphicsBuffer::SetBytes(std::span<const std::byte> data) {
    if (released_) return;
    // Bring back what the GPU wrote first, so the part not overwritten here stays as it is.
    if (gpuDirty) {
        if (Compute::Supported()) GlCompute::ReadBuffer(*this);
        gpuDirty = false;
    }
    const size_t n = std::min(data.size(), bytes_.size());
    if (n) std::memcpy(bytes_.data(), data.data(), n);
    cpuDirty = true;
}

void GraphicsBuffer::GetBytes(std::span<std::byte> out) {
    if (released_) return;
    if (gpuDirty) {
        if (Compute::Supported()) GlCompute::ReadBuffer(*this);
        gpuDirty = false;
    }
    const size_t n = std::min(out.size(), bytes_.size());
    if (n) std::memcpy(out.data(), bytes_.data(), n);
}

namespace {
std::unordered_map<std::string, std::shared_ptr<ComputeShader>>& ComputeShaders() {
    static std::unordered_map<std::string, std::shared_ptr<ComputeShader>> shaders;
    return shaders;
}
std::unordered_map<std::string, std::string>& ComputeSources() {
    static std::unordered_map<std::string, std::string> sources;
    return sources;
}
// The dispatches not run, and the backend they were asked of.
struct NotRun {
    uint64_t backend = 0;
    std::vector<Compute::DispatchRecord> records;
};
NotRun& DispatchesNotRun() {
    static NotRun notRun;
    if (notRun.backend != Graphics::backend().serial()) {
        notRun.backend = Graphics::backend().serial();
        notRun.records.clear();
    }
    return notRun;
}
}  // namespace

const std::vector<Compute::DispatchRecord>& Compute::Dispatches() {
    return DispatchesNotRun().records;
}

std::shared_ptr<ComputeShader> ComputeShader::Find(std::string_view name) {
    auto& all = ComputeShaders();
    auto it = all.find(std::string(name));
    if (it != all.end()) return it->second;
    auto made = std::make_shared<ComputeShader>(std::string(name));
    all.emplace(std::string(name), made);
    return made;
}

void ComputeShader::RegisterSource(std::string_view name, std::string source) {
    ComputeSources()[std::string(name)] = std::move(source);
    auto it = ComputeShaders().find(std::string(name));
    if (it != ComputeShaders().end()) ++it->second->version;
}

const std::string* ComputeShader::SourceOf(std::string_view name) {
    auto it = ComputeSources().find(std::string(name));
    return it == ComputeSources().end() ? LabShaderSource(name) : &it->second;
}

int ComputeShader::FindKernel(std::string_view kernel) const {
    return kernel == "CSMain" || kernel == "main" ? 0 : -1;
}

void ComputeShader::SetBuffer(int kernelIndex, std::string_view name,
                              std::shared_ptr<GraphicsBuffer> buffer) {
    if (kernelIndex != 0) {
        Log::Error("ComputeShader \"" + name_ + "\": no kernel " + std::to_string(kernelIndex));
        return;
    }
    buffers_[std::string(name)] = std::move(buffer);
}

bool ComputeShader::Dispatch(int kernelIndex, int x, int y, int z) {
    if (kernelIndex != 0) {
        Log::Error("ComputeShader \"" + name_ + "\": no kernel " + std::to_string(kernelIndex));
        return false;
    }
    if (!Compute::Supported()) {
        // Recorded all the same, for tests of the calling code.
        DispatchesNotRun().records.push_back({name_, x, y, z});
        Log::Error("ComputeShader \"" + name_ + "\": the renderer (" + Graphics::backend().name() +
                   ") runs no compute shaders");
        return false;
    }
    return GlCompute::Dispatch(*this, x, y, z);
}
