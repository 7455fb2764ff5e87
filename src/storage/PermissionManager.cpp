/*
 * A thin layer over Permissions: Start requests storage access only when it is not yet granted,
 * and `main` refers to the instance that claimed it first.
 */
#include "storage/PermissionManager.h"

#include "platform/Log.h"
#include "platform/Permissions.h"

bool PermissionManager::PermissionHasGranted(const std::string& permission) {
    return Permissions::HasUserAuthorizedPermission(permission);
}

void PermissionManager::RequestPermission(const std::string& permission) {
    Permissions::RequestPermissions({permission}, 0);
}

void PermissionManager::OnRequestPermissionsResult(const std::string& permission, bool granted) {
    if (permission == WRITE_EXTERNAL_STORAGE_PERMISSION && !granted) Log::Error("Permission denied.");
}

void PermissionManager::Awake() {
    if (!main) main = this;
}

void PermissionManager::Start() {
    if (!PermissionHasGranted(WRITE_EXTERNAL_STORAGE_PERMISSION))
        RequestPermission(WRITE_EXTERNAL_STORAGE_PERMISSION);
}

void PermissionManager::OnDestroy() {
    // A later instance never claimed `main`, so its destruction must not clear the pointer.
    if (main == this) main = nullptr;
}
