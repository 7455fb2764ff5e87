// Compute shaders and storage buffers: reserved for the analysis laboratory (a buffer that a compute
// shader fills, shown through a texture). Only the capability query exists yet.
//
// What the GL backend has for it: a GL ES 3.1+ context (Mesa's llvmpipe gives 3.2) or desktop 4.3+
// (Mesa gives 4.5) runs compute shaders and shader storage buffers; RenderBackend::supportsCompute()
// says whether the current context does. The planned shape, so later code can grow into it without
// changing the renderer:
//   GraphicsBuffer(count, stride): SetData(span), GetData(span), backed by a storage buffer on the GPU
//     and by memory on the headless backend;
//   ComputeShader::Find(name): assets/shaders/<name>.comp.glsl (GLSL ES 3.10 / 430 core), SetFloat /
//     SetInt / SetVector / SetBuffer / SetTexture by name as materials do, Dispatch(x, y, z);
//   the headless backend records dispatches the way it records draws.
#pragma once

#include "platform/RenderBackend.h"

struct Compute {
    // True when the installed backend can run compute shaders (never on the headless one).
    static bool Supported() { return Graphics::backend().supportsCompute(); }
};
