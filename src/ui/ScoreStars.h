// The score on screen: one to three stars above each solve's strip (following the strip as the track
// moves) and beside the segment counter, and at the final view the round's total as three large stars
// with a word under them. What it shows comes from RoundScore; it draws nothing before a score is there.
//
// Look: stars are the glyph ★ of DejaVu Sans, gold (#FFD34D) when earned and white at 25 % when not. A
// solve with no star (a silent or empty one, or one no better than a poor imitation) shows the tip
// "try again" instead. The total's word: "try again" with no star, "good" with one or two, "great" with
// three. Every text is in English and Russian through Lang.
//
// The rows above the strips live under the canvas and are placed each frame (LateUpdate, after the track's
// animations) over the middle of the part of their strip the track camera shows, just above its top or,
// for a strip taller than the camera's band, at the band's top; a strip out of view shows no row, except the
// last solve's once every piece is solved (the counter has gone then, and the camera has left that strip for
// the finish marker): it stays at the band's edge beside its strip, so that a score that comes late still
// shows. The counter's row is a child of the counter's text, so it shows, hides and fades with the counter's
// panel; the total is a child of `totalParent` (a label of the final view's set, so it slides in and out
// with it).
//
// A score comes as a small reward: the stars of a row pop in one after another (each grows from nothing to
// a little past its size and settles, an overshooting ease), and each earned star's pop fires onStarPop
// once, whichever rows show that score (the scene plays a chime on it). The total's stars wait a moment
// first, for the sound of the pieces put together.
//
// Main thread only.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "display/Spectre.h"
#include "platform/Event.h"
#include "platform/Scene.h"
#include "recording/RoundState.h"

class Camera;
class Canvas;
class RoundScore;
class Text;

class ScoreStars : public Component {
  public:
    static constexpr glm::vec4 kGold{1.f, 0xD3 / 255.f, 0x4D / 255.f, 1.f};
    static constexpr glm::vec4 kUnearned{1.f, 1.f, 1.f, 0.25f};
    static constexpr glm::vec4 kTipColor{0xCF / 255.f, 0xD8 / 255.f, 1.f, 1.f};
    static constexpr float kStripStarSize = 40.f;
    static constexpr float kTotalStarSize = 96.f;
    static constexpr float kWordSize = 44.f;
    // The pop, in seconds of the scene's clock: star k of a row starts k steps after its score came and
    // takes kPopDuration to settle; the total's first star waits kTotalDelay.
    static constexpr float kStarStep = 0.22f;
    static constexpr float kTotalStep = 0.25f;
    static constexpr float kTotalDelay = 0.6f;
    static constexpr float kPopDuration = 0.3f;
    // The scale of a star `sinceStart` seconds after its own pop began (0 before it, 1 once settled).
    static float PopScale(float sinceStart);

    // An earned star begins its pop: its place in the row (0 to 2).
    EventList<int> onStarPop;

    // One row of three stars with the tip "try again" in their place.
    struct Row {
        Ref<GameObject> root;
        std::array<Ref<Text>, 3> stars;
        Ref<GameObject> tip;
        // The stars shown (0: the tip), -1 while hidden.
        int shown = -1;
    };

    // What is shown and where the round is; RoundScore::main when not set.
    Ref<RoundScore> roundScore;
    // The strips; Spectre::main when not set.
    Ref<Spectre> spectre;
    // The camera of the track band (the rows above the strips follow what it sees).
    Ref<Camera> trackCamera;
    Ref<Canvas> canvas;
    // The segment counter (Menu.txt_SegmentID); the counter's row is its child.
    Ref<Text> counterText;
    // Where the rows over the strips hang: an object covering the canvas, centred on it (the canvas when
    // not set).
    Ref<GameObject> stripLayer;

    // Units between the top of a strip and the bottom of its row, and between the counter's text and its row.
    float stripGap = 8.f;
    float counterGap = 28.f;

    std::vector<Row> stripRows;  // entry k: above the strip of slice k (made as slices come)
    Row counterRow;
    Ref<GameObject> totalGroup;
    Row totalRow;
    Ref<Text> totalTitle;
    // "try again", "good", "great": one shown under the total's stars.
    std::array<Ref<GameObject>, 3> totalWords;

    // The word for a total of `stars`: 0 try again, 1 good, 2 great (the index into totalWords).
    static int WordFor(int stars) { return stars >= 3 ? 2 : stars >= 1 ? 1 : 0; }

    void Awake() override;
    void LateUpdate() override;

  private:
    // A score's pop: when it began (the scene's time), the stars it shows and how many earned ones have
    // fired onStarPop so far.
    struct Pop {
        float start = 0.f;
        int stars = -1;
        int fired = 0;
    };
    std::vector<Pop> pops_;  // entry k: slice k's score
    Pop totalPop_;
    // Starts, restarts or ends each score's pop as the scores come and go, and fires the stars due.
    void UpdatePops(float now);
    void Fire(Pop& pop, float step, float now);
    // Scales a shown row's stars along `pop`.
    static void Animate(Row& row, const Pop& pop, float step, float now);
    RoundScore* Score() const;
    Spectre* Track() const;
    // Shows `stars` (0: the tip) on a row, or hides it with -1.
    static void Show(Row& row, int stars);
    Row MakeRow(GameObject* parent, const char* name, float starSize, float spacing);
    void PlaceStripRows();
    // Where a strip's row of half the width `halfWidth` goes (the canvas's surface units), kept inside the
    // band; false when the strip is not in view (with `holdInBand`, only when it is behind the camera or
    // below the band: a strip beside the band has its row at the band's edge).
    bool PlaceOverStrip(const Spectre::Segment& strip, float height, float halfWidth, bool holdInBand,
                        glm::vec2& at) const;
    // The height of the part of a strip its bars show (from the lowest bar's foot to the tallest's top,
    // centred on the strip), in the strip's units.
    static float ShownHeight(const Spectre::Segment& strip);
    // The least height a bar is drawn with, as a share of the strip's (silence still shows a line).
    static constexpr float kFloorLevel = 0.04f;
    // Half the width of a row showing `stars` (0: the tip), in surface units.
    static float HalfWidth(const Row& row, int stars);
    void PlaceCounterRow();
    // Where the scene put the counter's text; it moves left from there while a wide row is beside it.
    std::optional<glm::vec2> counterHome_;
    // The slice whose score the counter's row shows (-1: none).
    int counterSlice_ = -1;
    void ShowTotal();
};

struct ScoreStarsSetup {
    Canvas* canvas = nullptr;
    // The track view's camera and strips (Spectre::main when null).
    Camera* trackCamera = nullptr;
    Spectre* spectre = nullptr;
    // Menu.txt_SegmentID; without it no row beside the counter.
    Text* counterText = nullptr;
    // Where the rows over the strips hang (the canvas when null): an object covering the canvas, centred
    // on it, below the panels in drawing order, so that a panel covers the rows.
    GameObject* stripParent = nullptr;
    // Where the total hangs (the canvas when null) and its centre there, in UI units.
    GameObject* totalParent = nullptr;
    glm::vec2 totalPosition{0.f, -290.f};
    // The round the scorer watches (Recorder::roundSource); the main recorder's when unset.
    RoundSource round;
};

// Builds the scorer (a RoundScore) and the display (a ScoreStars) on one object "Score" and everything the
// display shows (hidden until a score comes). Call inside Scene::Load, after the recorder, the track view
// and the menu are made.
ScoreStars* BuildScoreStars(Scene& scene, const ScoreStarsSetup& setup);
