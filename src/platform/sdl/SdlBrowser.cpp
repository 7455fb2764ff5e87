/*
 * Gives Browser a backend that passes addresses to SDL and returns false when SDL refuses one.
 */
#include "platform/sdl/SdlBrowser.h"

#include <SDL.h>

#include "platform/Browser.h"
#include "platform/Log.h"

void SdlBrowser::Install() {
    Browser::SetBackend([](const std::string& url) {
        if (SDL_OpenURL(url.c_str()) != 0) {
            Log::Warning(std::string("Cannot open the address: ") + SDL_GetError());
            return false;
        }
        return true;
    });
}
