// The game's own little sounds: a click on every button press, a chime per star as a score's stars pop
// in, and a rising arpeggio when the pieces are put together. All of them are synthesised when the
// component wakes (a few decaying sine partials each, about 0.2 ms of work for all of them: bench_ui) and
// played through one player of its own, so they mix with a piece or the result that is playing instead of
// stopping it. A new sound cuts the one before it on that player: the game's sounds never add up, and
// each peaks at kPeak (below -18 dBFS) on its own.
//
// Nothing plays while Settings::sounds is off, or while a take is being recorded (the microphone would
// take the click of the record button into the imitation).
//
// The assembled sound needs no call: every frame the component looks at the recorder's result clip and
// plays once for each new one.
//
// Main thread only.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/AudioClip.h"
#include "platform/Scene.h"

class AudioSource;
class Recorder;

class GameSounds : public Component {
  public:
    // The peak of every sound: -19.2 dBFS.
    static constexpr float kPeak = 0.11f;

    // At Start, every button of the scene clicks on its presses (the buttons are all made by then).
    bool clickOnEveryButton = false;

    // The recorder watched for takes and results; Recorder::main when not set.
    Ref<Recorder> recorder;

    AudioClipPtr click;
    // Star k of a row (0 to 2): each a step higher than the one before.
    std::array<AudioClipPtr, 3> stars;
    AudioClipPtr assembled;
    // The player of all of them (on this component's object).
    Ref<AudioSource> player;

    // The sounds' samples at `rate` Hz, mono, each peaking at kPeak.
    static std::vector<float> SynthesiseClick(int rate);
    static std::vector<float> SynthesiseStar(int index, int rate);
    static std::vector<float> SynthesiseAssembled(int rate);

    void PlayClick() { Play(click); }
    void PlayStar(int index);
    void PlayAssembled() { Play(assembled); }

    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    Recorder* Watched() const;
    void Play(const AudioClipPtr& clip);
    // The result clip last seen (a weak hold: a new clip at a freed one's address still counts as new).
    std::weak_ptr<AudioClip> lastResult_;
    bool resultSeen_ = false;
};
