/*
 * An accepted address is recorded and then handed to the installed handler, whose answer becomes
 * the result; without a handler the result is true. A refused address reaches neither.
 */
#include "platform/Browser.h"

#include <cctype>

#include "platform/Log.h"

namespace {

Browser::Backend& TheBackend() {
    static Browser::Backend backend;
    return backend;
}

std::vector<std::string>& Opened() {
    static std::vector<std::string> opened;
    return opened;
}

// `prefix` must be lower case, since only `text` is lowered. The cast matters because tolower is
// undefined for negative char values.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

bool Browser::IsWebAddress(std::string_view url) {
    size_t schemeLength = 0;
    if (StartsWithNoCase(url, "https://"))
        schemeLength = 8;
    else if (StartsWithNoCase(url, "http://"))
        schemeLength = 7;
    else
        return false;
    if (url.size() == schemeLength) return false;
    // Bytes above 0x7F pass, so unescaped UTF-8 is accepted.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

bool Browser::Open(const std::string& url) {
    if (!IsWebAddress(url)) {
        Log::Warning("Not a web address, not opened: \"" + url.substr(0, 200) + "\"");
        return false;
    }
    // Recorded before the handler runs, so an address it fails to open is listed too.
    Opened().push_back(url);
    if (TheBackend()) return TheBackend()(url);
    return true;
}

void Browser::SetBackend(Backend backend) {
    TheBackend() = std::move(backend);
}

const std::vector<std::string>& Browser::opened() {
    return Opened();
}

void Browser::ClearOpened() {
    Opened().clear();
}
