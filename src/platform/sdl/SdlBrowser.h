// Opens web addresses through SDL_OpenURL (the desktop's default browser). SDL returns at once and cannot
// tell whether a browser came up; a refusal by SDL itself is logged.
#pragma once

namespace SdlBrowser {

void Install();

}  // namespace SdlBrowser
