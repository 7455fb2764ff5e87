// The system clipboard (text only). The SDL backend (platform/sdl/SdlClipboard.cpp) installs itself with
// Clipboard::SetBackend; until then, and in tests, the text is kept in memory.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

class ClipboardBackend {
  public:
    virtual ~ClipboardBackend() = default;
    virtual bool SetText(const std::string& utf8) = 0;
    virtual std::string GetText() = 0;
};

struct Clipboard {
    // True when the text was handed over (a failure writes a log line).
    static bool SetText(const std::string& utf8);
    static std::string GetText();
    // Empty pointer: back to the in-memory clipboard.
    static void SetBackend(std::unique_ptr<ClipboardBackend> backend);
};
