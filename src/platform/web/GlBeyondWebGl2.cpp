// The GL calls the renderer has that WebGL 2 lacks: compute, storage buffers and debug output (GL ES 3.1
// and 3.2), and mapping a buffer into memory. The renderer makes them only on a context whose version or
// extensions say they exist, which a WebGL context never does; should one be reached anyway it does
// nothing, and the renderer's error checks report the missing result.
#include <GLES3/gl32.h>

extern "C" {

void glDispatchCompute(GLuint, GLuint, GLuint) {}
void glMemoryBarrier(GLbitfield) {}
void glGetProgramInterfaceiv(GLuint, GLenum, GLenum, GLint* params) {
    if (params) *params = 0;
}
void glGetProgramResourceName(GLuint, GLenum, GLuint, GLsizei, GLsizei* length, GLchar* name) {
    if (length) *length = 0;
    if (name) *name = 0;
}
void glGetProgramResourceiv(GLuint, GLenum, GLuint, GLsizei, const GLenum*, GLsizei, GLsizei* length,
                            GLint*) {
    if (length) *length = 0;
}
void glDebugMessageCallback(GLDEBUGPROC, const void*) {}
void* glMapBufferRange(GLenum, GLintptr, GLsizeiptr, GLbitfield) {
    return nullptr;
}
GLboolean glUnmapBuffer(GLenum) {
    return GL_FALSE;
}

}  // extern "C"
