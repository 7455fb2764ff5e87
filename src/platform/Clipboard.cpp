/*
 * All text passes through one owned backend, at first an in-memory one that returns the last text
 * set.
 */
#include "platform/Clipboard.h"

namespace {

class MemoryClipboard : public ClipboardBackend {
  public:
    bool SetText(const std::string& utf8) override {
        text_ = utf8;
        return true;
    }
    std::string GetText() override { return text_; }

  private:
    std::string text_;
};

std::unique_ptr<ClipboardBackend>& Slot() {
    static std::unique_ptr<ClipboardBackend> backend = std::make_unique<MemoryClipboard>();
    return backend;
}

}  // namespace

bool Clipboard::SetText(const std::string& utf8) {
    return Slot()->SetText(utf8);
}

std::string Clipboard::GetText() {
    return Slot()->GetText();
}

void Clipboard::SetBackend(std::unique_ptr<ClipboardBackend> backend) {
    // The old backend is destroyed here, and text it held in memory is not carried over to the new
    // one.
    Slot() = backend ? std::move(backend) : std::make_unique<MemoryClipboard>();
}
