// The GL calls. On the desktop they come from libepoxy, which loads them from the context's driver. In the
// browser WebGL 2 is GL ES 3.0 and the GL ES headers declare the calls; those WebGL 2 lacks (compute,
// storage buffers, debug output, buffer mapping) are declared too, and the renderer makes them only when
// the context's version or extensions say they exist, which a WebGL context never does: the browser
// build's definitions of them (platform/web/GlBeyondWebGl2.cpp) are never reached.
#pragma once

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl32.h>

#include <cstdlib>
#include <cstring>

#ifndef GLAPIENTRY
#define GLAPIENTRY GL_APIENTRY  // the desktop headers' name of the calling convention
#endif

// libepoxy's two queries the renderer asks. The version as 10 * major + minor, from "OpenGL ES 3.0 ...".
inline int epoxy_gl_version() {
    const char* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!text) return 0;
    while (*text && (*text < '0' || *text > '9')) ++text;
    char* end = nullptr;
    const long major = std::strtol(text, &end, 10);
    const long minor = *end == '.' ? std::strtol(end + 1, nullptr, 10) : 0;
    return int(major * 10 + minor);
}
inline bool epoxy_has_gl_extension(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (extension && std::strcmp(extension, name) == 0) return true;
    }
    return false;
}
#else
#include <epoxy/gl.h>
#endif
