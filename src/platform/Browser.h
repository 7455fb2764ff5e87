// Opening a web address in the user's browser (or the app that handles it).
//
// Only http and https addresses are opened: an address from outside (a donation reply, a setting) must not
// start a local program through a file: or custom scheme. Anything else is refused with a warning line.
//
// The SDL backend (platform/sdl/SdlBrowser.cpp) installs itself with SetBackend; until then, and in tests,
// the addresses are only recorded in `opened`.
//
// Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct Browser {
    // True when the address was handed to the platform.
    static bool Open(const std::string& url);
    // True for "http://…" and "https://…" (scheme in any case) with something after it and no control
    // characters or spaces.
    static bool IsWebAddress(std::string_view url);

    // Receives every accepted address; empty: record only.
    using Backend = std::function<bool(const std::string&)>;
    static void SetBackend(Backend backend);
    // Every address accepted since start-up or the last Clear (tests).
    static const std::vector<std::string>& opened();
    static void ClearOpened();
};
