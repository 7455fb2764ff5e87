// The one GL call the renderer has that WebGL 2 lacks: debug output (GL ES 3.2). The renderer makes it only
// on a context whose version or extensions say it exists, which a WebGL context never does; should it be
// reached anyway it does nothing. Compute, storage buffers and buffer mapping belong to the analysis
// laboratory, which the browser build leaves out, and nothing in it calls them.
#include <GLES3/gl32.h>

extern "C" {

void glDebugMessageCallback(GLDEBUGPROC, const void*) {}

}  // extern "C"
