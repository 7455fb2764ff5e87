// Permissions the game asks for, answered the desktop way: the microphone permission is granted unless a
// setting (SetMicrophone) or the environment variable TALOMIR_MIC_PERMISSION=denied says otherwise, so the
// game's paths for a refused permission can be seen and tested. Main thread only.
#pragma once

#include <optional>
#include <string_view>

namespace Permissions {

// The phone's name for the microphone permission.
inline constexpr std::string_view kMicrophone = "android.permission.RECORD_AUDIO";

// True when the permission is granted. The microphone follows the rule above; other permissions are
// granted on the desktop.
bool HasUserAuthorizedPermission(std::string_view permission);

// "granted" or "denied".
const char* Microphone();

// Overrides the environment: true granted, false denied, nullopt back to the environment.
void SetMicrophone(std::optional<bool> granted);

}  // namespace Permissions
