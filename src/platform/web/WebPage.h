// The browser build's page: what the game hands to the browser, and what it asks of it.
//
//   - files the player saves (the WAVs, the screenshots) become downloads, and a share where the browser
//     shares files;
//   - the preferences live in the browser's IndexedDB (mounted over the game's config folder before main
//     runs, by the page's script platform/web/WebPage.js) and are synced there after each write;
//   - the microphone's state: the permission prompt, a refusal, the audio that waits for the first tap.
//
// Under node (the test programs of the browser build) there is no page: InPage is false and the game keeps
// its desktop behaviour, files included. In the desktop build InPage is false too.
//
// Main thread, like the services that call it (JavaScript's page objects live there).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace WebPage {

#if defined(__EMSCRIPTEN__)
// True in a browser's page (a document exists).
bool InPage();
// Hands the complete bytes to the browser as the download `name`: the data is copied whole before the
// download starts. 0 when handed over, else an error number (ENOMEM when the browser had no room).
int OfferFile(std::span<const uint8_t> bytes, std::string_view name, std::string_view mimeType);
// Installs the page's services: the microphone's access probe, the store's sync after each write.
void Install();
#else
inline bool InPage() {
    return false;
}
#endif

}  // namespace WebPage
