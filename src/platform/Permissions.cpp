#include "platform/Permissions.h"

#include <cstdlib>
#include <string>

namespace {
std::optional<bool>& Setting() {
    static std::optional<bool> granted;
    return granted;
}
}  // namespace

namespace Permissions {

const char* Microphone() {
    if (Setting()) return *Setting() ? "granted" : "denied";
    const char* env = std::getenv("TALOMIR_MIC_PERMISSION");
    return env && std::string_view(env) == "denied" ? "denied" : "granted";
}

bool HasUserAuthorizedPermission(std::string_view permission) {
    if (permission == kMicrophone) return std::string_view(Microphone()) == "granted";
    return true;
}

void SetMicrophone(std::optional<bool> granted) {
    Setting() = granted;
}

}  // namespace Permissions
