// Asks for the storage permission once when the scene starts: before its first frame the component checks
// "android.permission.WRITE_EXTERNAL_STORAGE" and, when it is missing, makes one request for it (request
// code 0). Nothing waits for the answer and the check is not repeated before an export. The microphone
// permission is not handled here (the recorder checks it).
//
// Publishes itself in `main` at creation (the first instance wins). Main thread.
#pragma once

#include <string>

#include "platform/Scene.h"

class PermissionManager : public Component {
  public:
    static inline PermissionManager* main = nullptr;

    // True when the platform reports the permission as granted to the game.
    bool PermissionHasGranted(const std::string& permission);
    // Starts the platform's request for that one permission (request code 0); returns at once.
    void RequestPermission(const std::string& permission);
    // The platform's answer to a request: a refused storage permission writes the error line
    // "Permission denied."; anything else does nothing. Not connected on the desktop, which has no dialog.
    void OnRequestPermissionsResult(const std::string& permission, bool granted);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    static constexpr const char* WRITE_EXTERNAL_STORAGE_PERMISSION =
        "android.permission.WRITE_EXTERNAL_STORAGE";
};
