// The GL side of the laboratory's compute shaders (Compute.h): storage buffers and compute programs made
// in the current GL context of the installed GL backend, which reports RenderBackend::supportsCompute().
//
// The objects are kept in the buffers' and shaders' `gpu` slots, owned by the backend they were made for
// (GpuResource::owner): a later backend makes its own, and once their backend has gone they no longer
// touch its context. Main thread only, with that context current.
#pragma once

class ComputeShader;
class GraphicsBuffer;

namespace GlCompute {
// Runs the shader's kernel over x * y * z groups after sending its buffers' changed memory to the GPU;
// the buffers it binds are marked as written there. False (with one error line) when the shader does not
// build or a storage block has no buffer.
bool Dispatch(const ComputeShader& shader, int x, int y, int z);
// Copies what the GPU holds of the buffer into its memory copy (after a dispatch wrote it).
void ReadBuffer(GraphicsBuffer& buffer);
}  // namespace GlCompute
