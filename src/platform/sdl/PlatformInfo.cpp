/*
 * Reports the SDL library loaded at run time, as SDL major.minor.patch, not the headers' version.
 */
#include "platform/sdl/PlatformInfo.h"

#include <SDL.h>

std::string SdlVersionText() {
    SDL_version linked;
    SDL_GetVersion(&linked);
    return "SDL " + std::to_string(linked.major) + "." + std::to_string(linked.minor) + "." +
           std::to_string(linked.patch);
}
