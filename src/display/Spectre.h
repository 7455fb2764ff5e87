// The track view: the strips of the current round in track space (x along the track, 20 units for
// Settings.clipLength seconds, y up, z away from the viewer), where each slice lies on the original's
// strip, which recording is drawn in front, and the live drawing of a recording while it is captured.
//
// A strip (Spectre::Segment) is a crisp main quad with a soft glow quad behind it, both showing a level
// texture: one 8-bit column per stretch of the recording holding its average level. A segment owns its
// two quads (the glow quad is a child of the main quad), its two level textures and its two material
// copies; the track view destroys the quads at a new round or at the final view.
//
// Two animations run here as frame tasks: the layout task slides the solve row so that the current solve
// starts under its slice (0.7 s, InOutQuad, x only) and the switch task brings the original or the solves
// to the front (0.2 s, InOutQuad, z and opacity only); they may run together. The peak-drawing task fills
// the current segment's textures column by column while the microphone records.
//
// The recording flow binds `recordingFeed` to its fields (see RecordingFeed.h). Main thread only.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "display/RecordingFeed.h"
#include "dsp/TrimInfo.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"

class CheckFinish;

class Spectre : public Component {
  public:
    // One recording's strip: the original, one solve slice or the final joined solve.
    class Segment {
      public:
        // Index of the solve slice shown (0-based); -1 for the original; 0 for the final solve.
        int id = -1;
        Ref<MeshRenderer> rendererMain;
        Ref<MeshRenderer> rendererBack;
        // The main quad (a top-level object) and the glow quad (its child, named "Glow").
        Ref<GameObject> goMain;
        Ref<GameObject> goBack;
        // This segment's own copies of the templates; values written here never reach the templates.
        std::shared_ptr<Material> materialMain;
        std::shared_ptr<Material> materialBack;
        // Level textures, width x 1, R8: point filtering for the main quad, bilinear for the glow.
        std::shared_ptr<Texture2D> texMain;
        std::shared_ptr<Texture2D> texBack;
        // Bookkeeping only: true after SetActive(true) or SetName, false when hidden.
        bool activeSelf = false;
        bool isOrig = false;
        bool isFinalSolve = false;
        // Last column written by the live drawing / 512.
        float tempLength = 0;

        // Builds the two quads (in the current scene), a 512-column cleared level texture pair and fresh
        // material copies of the templates of Spectre::main for this kind; the segment starts hidden.
        explicit Segment(bool isOriginal);

        void SetActive(bool state);
        // The main quad is named `name`, the glow quad "Glow".
        void SetName(const std::string& name);
        // The highlighted range, as fractions of the strip's width ("_SegmentStart", "_SegmentEnd").
        void SetSliceParams(float from, float to);
        // The playback marker: "_PlaybackValue" = val, "_SliderAlpha" = 1 - (2 val - 1)^8.
        void SliderPosition(float val);
        // Redraws the strip from a whole recording (one column per n / w samples), sizes it (20 units per
        // clipLength seconds) and places it: the original from x = 0 at depth 0.05 (and the finish marker
        // one unit past its end), a solve at its slice's start, the final solve not at all.
        void Recalculate(std::span<const float> samples);
        // Back to an empty 512-column strip after the previous solve (or at x = 0), with fresh materials.
        void Clear();
        // Left edge at posX / right edge at posX; y and z kept.
        void ConnectRight(float posX);
        void ConnectLeft(float posX);
        // Directly right / left of another segment; y and z kept.
        void ConnectRight(const Segment& s);
        void ConnectLeft(const Segment& s);
        void MovePosition(const glm::vec3& pos);
        // Height and y of the strip for the view's lanes (see Spectre::lanes); x and z kept.
        void PlaceInLane();

        // The main quad's x, width (local x scale) and position; 0 once the quad is destroyed.
        float PositionX() const;
        float Width() const;
        // The main quad's height (local y scale); 0 once the quad is destroyed.
        float Height() const;
        glm::vec3 Position() const;
        // Destroys the main quad (with its glow quad); a destroyed strip is skipped.
        void Destroy();

      private:
        void MakeLevelTextures(int width);
        void MakeMaterials();
        Transform* MainTransform() const;
    };

    // One slice's place on the original's strip, in track-space x.
    struct OriginalSegmentsData {
        float pointLeft = 0;
        float pointRight = 0;
        float pointCenter = 0;
    };

    static inline Spectre* main = nullptr;
    static constexpr int textureWidth = 512;

    // Templates (scene assets) of the four kinds of quad.
    std::shared_ptr<Material> mat_Game_SamplesGraph_Original;
    std::shared_ptr<Material> mat_SamplesGraph_Original_Back;
    std::shared_ptr<Material> mat_SamplesGraph_Solve;
    std::shared_ptr<Material> mat_SamplesGraph_Solve_Back;
    TaskHandle cor_DrawPeaks;
    TaskHandle cor_UpdateSegmentPositions;
    // Emptied when the switch task completes.
    TaskHandle cor_SwitchSpectres;
    std::vector<OriginalSegmentsData> list_OriginalSegmentsData;
    // The solve row (entry k shows slice k); at the final view the final solve alone.
    std::vector<std::shared_ptr<Segment>> list_SolveSegments;
    std::shared_ptr<Segment> segmentOriginal;
    // The final solve's strip.
    std::shared_ptr<Segment> segmentSolve;
    // The segment being recorded, played or worked on.
    std::shared_ptr<Segment> segmentCurrent;
    Ref<CheckFinish> checkFinish;
    std::shared_ptr<Segment> segmentDebug;
    // Not read, and left empty (a buffer of the capture's length here would only hold memory).
    std::vector<float> samplesData;
    bool originalSpectreIsFirst = true;
    // While the pieces are imitated the strips run in two lanes, each half the band's height: the
    // original below, the imitations above it, so that a piece's imitation shows beside its piece rather
    // than behind it. Off (one strip across the band) before the pieces exist and at the final view.
    bool lanes() const { return lanes_; }
    void SetLanes(bool on);
    static constexpr float kStripHeight = 2.5f;
    static constexpr float kLaneHeight = 0.9f;
    static constexpr float kLaneY = 0.38f;
    static constexpr float kLaneSolveAlpha = 0.8f;

    // What the display reads of the recording flow (bound by the recorder).
    RecordingFeed recordingFeed;

    void Awake() override;
    void OnDestroy() override;
    // Keeps the finish marker one unit past the track's end: the original's or the shown row's end,
    // whichever is farther (a round's imitations, each a little longer than its piece, add up to a row
    // longer than the original). The strip being drawn live does not count: it is as long as the capture.
    void LateUpdate() override;

    // A row of `num` hidden solve segments named "SpectreSolve_<k>", the first starting at x = 0.
    void CreateSolveSegments(int num);
    // The slice points from the slices' records (the original must already be recalculated).
    void CreateAndFillOriginalSegmentsData(const std::vector<TrimInfo>& tInfo);
    // Chains every solve after the current one to its right (nothing when the original is current).
    void ConnectRemainingSegments();
    // (Re)starts the layout task.
    void UpdateSegmentPositions();
    // Stops the layout task and puts the row at its end position at once.
    void StopUpdateAndSetSegmentPositionsImmediate();
    // Starts the switch task when the front order changes.
    void SwitchSpectres(bool originalFirst);
    // Destroys every solve strip (the list stays until it is replaced).
    void ClearSegments();
    // Destroys every strip and hides the finish marker; twice in a row is harmless.
    void Reset();
    // Mean |x| of the last sampleRate / 60 captured samples before the write position; 0 before the
    // microphone starts or when that window would cross the buffer's wrap point.
    float GetMicLevel();
    // Live drawing of segmentCurrent (see DrawPeaks in Spectre.cpp).
    void StartDrawPeaks();
    void StopDrawPeaks();

    // Mean |x| of up to `length` samples from startSamp (fewer at the end of the buffer); 0 for a length
    // below 1, an overflowing range or a start past the end.
    static float GetAverageVolume(std::span<const float> samples, int startSamp, int length);

  private:
    Task UpdateSegmentPositionsTask();
    Task SwitchSpectresTask(bool originalFirst);
    Task DrawPeaks();
    // Snaps the row edge to edge on both sides of entry `sID`.
    void SnapChain(int sID);
    bool lanes_ = false;
};
