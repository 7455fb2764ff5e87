#include "platform/sdl/SdlUI.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "platform/Clipboard.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Renderer.h"
#include "platform/SystemLanguage.h"
#include "platform/sdl/EventPump.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace {

// ------------------------------------------------------------------------------------------- Input

// A point in window units (origin top-left) as drawable pixels (origin bottom-left).
glm::vec2 ToScreen(Uint32 windowID, int x, int y) {
    // An unknown window id gives null; the point is then taken at scale 1 against the screen's
    // height.
    SDL_Window* w = SDL_GetWindowFromID(windowID);
    float sx = 1.f, sy = 1.f, height = float(Screen::height());
    if (w) {
        int ww = 0, wh = 0, dw = 0, dh = 0;
        SDL_GetWindowSize(w, &ww, &wh);
        SDL_GL_GetDrawableSize(w, &dw, &dh);
        // A size of zero in either measure would give a useless scale or divide by zero, so the
        // defaults stay.
        if (ww > 0 && wh > 0 && dw > 0 && dh > 0) {
            sx = float(dw) / float(ww);
            sy = float(dh) / float(wh);
            height = float(dh);
        }
    }
    // The centre of the pixel the pointer is on.
    return {(float(x) + 0.5f) * sx, height - (float(y) + 0.5f) * sy};
}

KeyCode MapKey(SDL_Keycode k) {
    switch (k) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return KeyCode::Escape;
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KeyCode::Return;
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_DELETE:
            return KeyCode::Delete;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        case SDLK_HOME:
            return KeyCode::Home;
        case SDLK_END:
            return KeyCode::End;
        case SDLK_LCTRL:
            return KeyCode::LeftControl;
        case SDLK_RCTRL:
            return KeyCode::RightControl;
        case SDLK_F1:
            return KeyCode::F1;
        case SDLK_F12:
            return KeyCode::F12;
        default:
            break;
    }
    if ((k >= SDLK_a && k <= SDLK_z) || (k >= SDLK_0 && k <= SDLK_9)) return KeyCode(int32_t(k));
    return KeyCode::None;
}

// ------------------------------------------------------------------------------------------- Text

// Measures at one reference size and scales (hinting makes that approximate, within a pixel or two
// a line); rasterises at the exact pixel size. Fonts by pixel size are kept open while in use.
class TtfTextBackend : public TextBackend {
  public:
    explicit TtfTextBackend(std::string path) : path_(std::move(path)) {}
    ~TtfTextBackend() override {
        for (auto& [size, font] : fonts_) TTF_CloseFont(font);
    }

    // Opening the reference font shows at once whether the path works, and puts that font in the
    // cache before any other.
    bool Open() { return Font(kReference) != nullptr; }

    float LineHeight(float size) override {
        TTF_Font* f = Font(kReference);
        // Scales linearly: a line skip of 75 at size 64 gives 37.5 at size 32. Without a font the
        // height is 1.17 times the size, so layout still gets a usable number.
        return f ? float(TTF_FontLineSkip(f)) * size / float(kReference) : size * 1.17f;
    }

    float Width(std::string_view utf8, float size) override {
        TTF_Font* f = Font(kReference);
        if (!f || utf8.empty()) return 0.f;
        // SDL_ttf needs a terminating zero, which a string_view does not promise.
        std::string s(utf8);
        int w = 0, h = 0;
        if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0.f;
        return float(w) * size / float(kReference);
    }

    std::shared_ptr<UIImageData> Rasterise(const std::vector<std::string>& lines, float pixelSize,
                                           float align) override {
        // Rounds to whole pixels and keeps the size within 1 to 1024, so 17.6 opens the font at 18
        // and 0.2 at 1.
        int px = std::clamp(int(std::lround(pixelSize)), 1, 1024);
        TTF_Font* f = Font(px);
        if (!f) return nullptr;
        int skip = TTF_FontLineSkip(f);
        std::vector<SDL_Surface*> surfaces;
        // Starts at 1 so that text made only of empty lines still gives an image with a width.
        int width = 1;
        for (const auto& l : lines) {
            SDL_Surface* s = nullptr;
            if (!l.empty()) {
                s = TTF_RenderUTF8_Blended(f, l.c_str(), SDL_Color{255, 255, 255, 255});
                if (s) {
                    // On little-endian machines this format lies in memory as R, G, B, A, which is
                    // why the copy below finds alpha at byte 3.
                    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
                    SDL_FreeSurface(s);
                    s = c;
                }
            }
            if (s) width = std::max(width, s->w);
            // Null is stored too, for empty or failed lines, so that the index still gives the
            // line's vertical place.
            surfaces.push_back(s);
        }
        auto img = std::make_shared<UIImageData>(width, std::max(1, skip * int(lines.size())));
        for (size_t i = 0; i < surfaces.size(); ++i) {
            SDL_Surface* s = surfaces[i];
            if (!s) continue;
            int x0 = int(std::lround(float(width - s->w) * align));
            int y0 = int(i) * skip;
            SDL_LockSurface(s);
            // A glyph surface can be taller than the line skip, so rows below the image's end are
            // cut off.
            for (int y = 0; y < s->h && y0 + y < img->height; ++y) {
                // Rows are stepped by pitch, since SDL may pad them beyond width times 4.
                const uint8_t* src = static_cast<const uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch);
                for (int x = 0; x < s->w && x0 + x < width; ++x) {
                    uint8_t* d = &img->rgba[(size_t(y0 + y) * size_t(width) + size_t(x0 + x)) * 4];
                    // The colour is white everywhere on the line; only alpha carries the glyph
                    // shapes.
                    d[0] = d[1] = d[2] = 255;
                    d[3] = src[size_t(x) * 4 + 3];
                }
            }
            SDL_UnlockSurface(s);
            SDL_FreeSurface(s);
        }
        return img;
    }

  private:
    static constexpr int kReference = 64;

    // Returns a font owned by the cache, or null. A later call for another size may close it, so
    // callers use it at once and do not keep it.
    TTF_Font* Font(int px) {
        auto it = fonts_.find(px);
        if (it != fonts_.end()) return it->second;
        // A screen uses a handful of sizes; keep the set small if something animates a font size.
        if (fonts_.size() > 24) {
            for (auto i = fonts_.begin(); i != fonts_.end();) {
                if (i->first == kReference) {
                    ++i;
                    continue;
                }
                TTF_CloseFont(i->second);
                i = fonts_.erase(i);
            }
        }
        TTF_Font* f = TTF_OpenFont(path_.c_str(), px);
        if (!f) {
            // A failed size is not cached, so each request tries again, but the error is logged
            // only once.
            if (!warned_) Log::Error("Text: cannot open the font " + path_ + ": " + TTF_GetError());
            warned_ = true;
            return nullptr;
        }
        fonts_[px] = f;
        return f;
    }

    std::string path_;
    std::map<int, TTF_Font*> fonts_;
    bool warned_ = false;
};

// ------------------------------------------------------------------------------------------- Clipboard

class SdlClipboard : public ClipboardBackend {
  public:
    bool SetText(const std::string& utf8) override {
        if (SDL_SetClipboardText(utf8.c_str()) != 0) {
            Log::Error(std::string("Clipboard: the text could not be copied: ") + SDL_GetError());
            return false;
        }
        return true;
    }
    std::string GetText() override {
        char* t = SDL_GetClipboardText();
        std::string s = t ? t : "";
        // SDL allocates the text for the caller; it is freed once copied, and SDL_free accepts
        // null.
        SDL_free(t);
        return s;
    }
};

std::vector<std::string> PreferredLocales() {
    std::vector<std::string> out;
    SDL_Locale* list = SDL_GetPreferredLocales();
    if (!list) return out;
    // The list ends with an entry whose language is null. Language de with country DE becomes
    // de_DE; without a country it stays de.
    for (SDL_Locale* l = list; l->language; ++l)
        out.push_back(std::string(l->language) + (l->country ? std::string("_") + l->country : ""));
    // SDL makes the list as a single allocation, so one free releases its strings too.
    SDL_free(list);
    return out;
}

int g_handler = 0;
bool g_ttf = false;

}  // namespace

namespace SdlUI {

void HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT)
                Input::QueuePointerDown(ToScreen(e.button.windowID, e.button.x, e.button.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT)
                Input::QueuePointerUp(ToScreen(e.button.windowID, e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            Input::QueuePointerMove(ToScreen(e.motion.windowID, e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEWHEEL: {
            // A flipped wheel reports its amounts reversed; the sign undoes that, so y of -1
            // becomes 1.
            float dir = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
            Input::QueueScroll({float(e.wheel.x) * dir, float(e.wheel.y) * dir});
            break;
        }
        case SDL_KEYDOWN:
            // Key repeats are not filtered here: a held key queues a key down for each repeat SDL
            // sends.
            if (KeyCode k = MapKey(e.key.keysym.sym); k != KeyCode::None) Input::QueueKeyDown(k);
            break;
        case SDL_KEYUP:
            if (KeyCode k = MapKey(e.key.keysym.sym); k != KeyCode::None) Input::QueueKeyUp(k);
            break;
        case SDL_TEXTINPUT:
            Input::QueueText(e.text.text);
            break;
        case SDL_DROPFILE:
            if (e.drop.file) {
                Input::QueueDroppedFile(e.drop.file);
                // SDL2 leaves the path to the receiver of the event. Whoever calls this directly
                // must pass memory from SDL's allocator and not handle the same event twice.
                SDL_free(e.drop.file);
            }
            break;
        default:
            break;
    }
}

bool Install(const std::string& fontPath) {
    // Registered only once, so a second Install does not queue every event twice.
    if (!g_handler) g_handler = EventPump::AddHandler([](const SDL_Event& e) { HandleEvent(e); });
    Clipboard::SetBackend(std::make_unique<SdlClipboard>());
    Locale::SetSource(PreferredLocales);
    InputField::textInputHook = [](bool on) {
        if (on)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    };
    // Typed text arrives only while a field has the keyboard.
    SDL_StopTextInput();
    // SDL_ttf counts its starts, so the flag keeps one TTF_Init for the one TTF_Quit in Shutdown.
    if (!g_ttf) {
        if (TTF_Init() != 0) {
            Log::Error(std::string("Text: SDL2_ttf could not start: ") + TTF_GetError());
            return false;
        }
        g_ttf = true;
    }
    auto backend = std::make_unique<TtfTextBackend>(fontPath);
    // On failure the new backend is dropped here and Text keeps the one it had.
    if (!backend->Open()) return false;
    Text::SetBackend(std::move(backend));
    return true;
}

void Shutdown() {
    if (g_handler) EventPump::RemoveHandler(g_handler);
    g_handler = 0;
    // Destroys the font backend while SDL_ttf still runs; closing its fonts after TTF_Quit would
    // be invalid.
    Text::SetBackend(nullptr);
    Clipboard::SetBackend(nullptr);
    Locale::SetSource(nullptr);
    InputField::textInputHook = nullptr;
    // Skipped when SDL_ttf never started, so Shutdown also works after an Install that failed
    // halfway.
    if (g_ttf) TTF_Quit();
    g_ttf = false;
}

}  // namespace SdlUI
