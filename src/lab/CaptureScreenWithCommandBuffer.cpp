/*
 * Records which command list is attached to which camera, in one program-wide list that the
 * component edits as it is enabled and disabled. Both changes need a camera and a command list, so
 * the cameras fetched in Start matter to the calls that come after it.
 */
#include "lab/CaptureScreenWithCommandBuffer.h"

#include <algorithm>

#include "platform/Input.h"
#include "util/Sys.h"

std::vector<CameraCommandBuffer::Attachment>& CameraCommandBuffer::attachments() {
    static std::vector<Attachment> list;
    return list;
}

void CameraCommandBuffer::AttachAfterEverything(const Camera& camera, const CameraCommandBuffer& buffer) {
    // Only the two addresses are stored, so both objects must outlive the entry; attaching the
    // same pair twice makes two entries.
    attachments().push_back({&camera, &buffer});
}

void CameraCommandBuffer::Detach(const Camera& camera, const CameraCommandBuffer& buffer) {
    // Removes each entry of this pair, duplicates included; a pair that was not attached changes
    // nothing.
    std::erase_if(attachments(),
                  [&](const Attachment& a) { return a.camera == &camera && a.buffer == &buffer; });
}

void CaptureScreenWithCommandBuffer::Start() {
    mainCamera = Sys::MainCamera();
    uiCamera = Sys::MainCamera();
}

void CaptureScreenWithCommandBuffer::OnEnable() {
    if (mainCamera && commandBuffer) CameraCommandBuffer::AttachAfterEverything(*mainCamera, *commandBuffer);
}

void CaptureScreenWithCommandBuffer::OnDisable() {
    if (mainCamera && commandBuffer) CameraCommandBuffer::Detach(*mainCamera, *commandBuffer);
}

void CaptureScreenWithCommandBuffer::Update() {
    // The capture key of the unfinished experiment: read, and nothing done with it.
    (void)Input::GetKeyDown(KeyCode::B);
}
