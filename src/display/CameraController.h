// The camera rig of the track view. Its object carries the camera and hangs under `cameraTarget`, a pivot
// that this component moves along x and turns: every frame the pivot sways slowly on Perlin noise and the
// camera sits 0.9 to 1.1 units back from it (plus `camZOffset`). On top of the sway it glides to a slice,
// to the finish marker or to any x (the move task, 1 s, along a curve that dips 0.05 towards the viewer),
// follows the recording head while the microphone records and the playback head while the final result or
// the original plays (the follow task).
//
// At most one move task (cor_MoveTo) and one follow task (cor_FollowTrack) exist. Starting a follow task
// stops the move task but leaves cor_MoveTo set, so the next move starts at speed and the recorder's wait
// for an empty cor_MoveTo lasts until a move completes. Main thread only.
#pragma once

#include <glm/vec3.hpp>

#include "platform/Renderer.h"
#include "platform/Scene.h"

class CameraController : public Component {
  public:
    static inline CameraController* main = nullptr;

    Ref<GameObject> cameraTarget;
    glm::vec3 targetPoint{0.f};  // not used
    Ref<Camera> camBackground;   // not used
    TaskHandle cor_FollowTrack;
    // Emptied only when a move task completes.
    TaskHandle cor_MoveTo;
    // Extra local depth of the camera: 0 at rest, -0.5..0 while following.
    float camZOffset = 0;

    void Awake() override;
    void OnDestroy() override;
    // The sway.
    void Update() override;

    void MoveToPoint(float point);
    void MoveToSegmentID(int segmentID);
    void MoveToCheckFinish();
    // Follows the recording head (the original: true; a solve: false).
    void FollowTrack(bool isOrig);
    // Follows the playback head of the recorder's audio player.
    void FollowPlayingTrack();
    void StopFollow();

  private:
    Task MoveTo(float point, bool fromRest);
    Task FollowRecording(bool isOrig);
    Task FollowPlaying();
};
