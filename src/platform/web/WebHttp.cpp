// The browser build's HTTP backend, for now none: the game installs it as on the desktop, and every request
// fails at once with the connection error of a game without an HTTP client (platform/Http.h). The
// browser's own fetch takes this place later.
#include "platform/net/CurlHttp.h"

namespace CurlHttp {

void Install() {}
void Shutdown() {}

}  // namespace CurlHttp
