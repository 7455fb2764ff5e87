/*
 * Answers permission queries from one state shared by the whole process. For microphone and
 * storage a value set in code wins, then the environment variable, then granted. Requests change
 * no answer: they are logged and added to a list that grows until it is cleared.
 */
#include "platform/Permissions.h"

#include <cstdlib>

#include "platform/Log.h"

namespace {

struct State {
    std::optional<bool> microphone;
    std::optional<bool> storage;
    std::vector<Permissions::Request> requests;
};

State& TheState() {
    static State state;
    return state;
}

// The variable is read again on each call while no setting is held, so a change to it shows at
// once. Only the exact text "denied" refuses; "Denied" or an unset variable gives "granted".
const char* Answer(const std::optional<bool>& setting, const char* variable) {
    if (setting) return *setting ? "granted" : "denied";
    const char* env = std::getenv(variable);
    return env && std::string_view(env) == "denied" ? "denied" : "granted";
}

}  // namespace

namespace Permissions {

const char* Microphone() {
    return Answer(TheState().microphone, "TALOMIR_MIC_PERMISSION");
}

const char* Storage() {
    return Answer(TheState().storage, "TALOMIR_STORAGE_PERMISSION");
}

bool HasUserAuthorizedPermission(std::string_view permission) {
    // Wrapped in a string_view to compare the text; == on two plain char pointers would compare
    // addresses.
    if (permission == kMicrophone) return std::string_view(Microphone()) == "granted";
    if (permission == kStorage) return std::string_view(Storage()) == "granted";
    return true;
}

void SetMicrophone(std::optional<bool> granted) {
    TheState().microphone = granted;
}

void SetStorage(std::optional<bool> granted) {
    TheState().storage = granted;
}

void RequestPermissions(const std::vector<std::string>& permissions, int requestCode) {
    std::string names;
    for (const auto& p : permissions) names += (names.empty() ? "" : ", ") + p;
    Log::Info("Permission request (code " + std::to_string(requestCode) + "): " + names +
              "; the desktop has no permission dialog, the answer stays as set");
    TheState().requests.push_back(Request{permissions, requestCode});
}

std::vector<Request> Requests() {
    return TheState().requests;
}

void ClearRequests() {
    TheState().requests.clear();
}

}  // namespace Permissions
