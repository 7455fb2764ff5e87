#include "platform/web/WebPage.h"

#include <emscripten.h>

#include <cerrno>
#include <string>

#include "platform/Log.h"
#include "platform/Microphone.h"
#include "platform/Prefs.h"

namespace WebPage {

// The blocks of JavaScript below are not C++.
// clang-format off
bool InPage() {
    // Asked once: a page stays a page.
    static const bool page =
        MAIN_THREAD_EM_ASM_INT({ return typeof document !== 'undefined' ? 1 : 0; }) != 0;
    return page;
}

int OfferFile(std::span<const uint8_t> bytes, std::string_view name, std::string_view mimeType) {
    const std::string fileName(name), type(mimeType);
    // The memory is shared between threads, which a Blob does not take: the bytes are copied out of it
    // first (slice), so the download holds the whole file however the game's memory changes afterwards.
    return MAIN_THREAD_EM_ASM_INT(
        {
            try {
                const bytes = new Uint8Array(wasmMemory.buffer, $0, $1).slice();
                const name = UTF8ToString($2);
                const type = UTF8ToString($3);
                const blob = new Blob([bytes], {type : type});
                const url = URL.createObjectURL(blob);
                const link = document.createElement('a');
                link.href = url;
                link.download = name;
                link.style.display = 'none';
                document.body.appendChild(link);
                link.click();
                link.remove();
                // The download has read the blob long before.
                setTimeout(function() { URL.revokeObjectURL(url); }, 60000);
                // Where the browser shares files (phones), a share too: it is called from the frame of the
                // player's tap, which counts as the gesture a share needs.
                if (typeof File !== 'undefined' && navigator.canShare) {
                    const file = new File([blob], name, {type : type});
                    if (navigator.canShare({files : [file]}))
                        navigator.share({files : [file]}).catch(function() {});
                }
                return 0;
            } catch (e) {
                console.warn('Talomir: the browser did not take ' + UTF8ToString($2) + ': ' + e);
                return (e instanceof RangeError || (e && e.name === 'QuotaExceededError')) ? $4 : $5;
            }
        },
        bytes.data(), bytes.size(), fileName.c_str(), type.c_str(), ENOMEM, EIO);
}

namespace {

// What the page's script (WebPage.js) knows of the microphone and of the audio's start.
MicrophoneAccess PageMicrophone() {
    const int state = MAIN_THREAD_EM_ASM_INT({
        const mic = Module['talomirMicrophone'];
        if (mic === 'refused' || mic === 'missing') return 2;
        const context = Module['SDL2'] && Module['SDL2'].audioContext;
        if (mic !== 'granted' || !context || context.state !== 'running') return 1;
        return 0;
    });
    if (state == 2) return MicrophoneAccess::Refused;
    return state == 1 ? MicrophoneAccess::Waiting : MicrophoneAccess::Open;
}

}  // namespace

void Install() {
    if (!InPage()) return;
    Microphone::SetAccessProbe(PageMicrophone);
    // The store's folder must be the one the page mounted before main ran.
    const std::string folder = Prefs::FilePath().parent_path().string();
    const bool mounted = MAIN_THREAD_EM_ASM_INT({
        return Module['talomirStoreDir'] === UTF8ToString($0) ? 1 : 0;
    }, folder.c_str()) != 0;
    if (!mounted) {
        Log::Warning("Prefs: " + folder +
                     " is not the browser's store; the settings last for this visit only");
        return;
    }
    Prefs::SetAfterWrite([] { MAIN_THREAD_EM_ASM({ Module['talomirSyncStore'](); }); });
}
// clang-format on

}  // namespace WebPage
