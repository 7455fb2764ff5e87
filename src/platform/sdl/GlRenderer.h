// The OpenGL ES 3.0 renderer backend (desktop core 3.3 with the same shaders as the fallback), on a
// context the window made current. Functions come from libepoxy. Main thread only.
//
// Shaders: one GLSL ES 3.00 file per shader, assets/shaders/<name>.glsl, holding both stages between
// `#ifdef VERTEX` and `#ifdef FRAGMENT`. A file without a vertex section gets the standard one: the
// position through "_MVP", and "_UV" and "_VertexColor" passed on as `uv` and `tint`. The backend adds the `#version` line (300 es, or 330 core on the
// desktop fallback), the stage's #define and a default float precision. A shader that fails to compile
// logs the driver's message once and its draws are skipped; a GL error logs the driver's message.
#pragma once

#include <memory>

#include "platform/RenderBackend.h"

struct SDL_Window;

// A backend drawing into the window's current GL context; `gles` tells which kind of context it is.
std::unique_ptr<RenderBackend> MakeGlRenderer(SDL_Window* window, bool gles);
