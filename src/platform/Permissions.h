// Permissions the game asks for, answered the desktop way: the microphone and storage permissions are
// granted unless a setting (SetMicrophone, SetStorage) or the environment variable
// TALOMIR_MIC_PERMISSION=denied / TALOMIR_STORAGE_PERMISSION=denied says otherwise, so the game's paths
// for a refused permission can be seen and tested. Other permissions are granted.
//
// Requests: the desktop has no permission dialog. A request writes an information line and is kept in a
// list (Requests) that tests and the log read; the answer stays what the setting says.
//
// Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Permissions {

// The phone's names for the two permissions.
inline constexpr std::string_view kMicrophone = "android.permission.RECORD_AUDIO";
inline constexpr std::string_view kStorage = "android.permission.WRITE_EXTERNAL_STORAGE";

// True when the permission is granted (the rules above).
bool HasUserAuthorizedPermission(std::string_view permission);

// "granted" or "denied".
const char* Microphone();
const char* Storage();

// Overrides the environment: true granted, false denied, nullopt back to the environment.
void SetMicrophone(std::optional<bool> granted);
void SetStorage(std::optional<bool> granted);

struct Request {
    std::vector<std::string> permissions;
    int requestCode = 0;
};

// Asks the user for the permissions; returns at once.
void RequestPermissions(const std::vector<std::string>& permissions, int requestCode);
// The requests made since the start or the last ClearRequests, oldest first.
std::vector<Request> Requests();
void ClearRequests();

}  // namespace Permissions
