// The game scene: every object of the game's screens with its values, texts (English and Russian),
// colours and bindings. One builder per screen; Build calls them in the order the components need (the
// start-up step first, the timer before the recorder, the track view before the recorder binds to it).
//
// Main thread only; call Build inside Scene::Load.
#pragma once

#include <string>

#include "display/TrackView.h"
#include "platform/Scene.h"

class AudioSource;
class Canvas;
class GameController;
class GameSounds;
class Menu;
class Recorder;
class Timer;

struct GameSceneOptions {
    // The recorder's debug texts and threshold field (development builds).
    bool development = false;
    // An audio file to play the first round with as the original (empty: record one).
    std::string originalFile;
};

struct GameScene {
    Canvas* canvas = nullptr;
    Menu* menu = nullptr;
    Recorder* recorder = nullptr;
    Timer* timer = nullptr;
    AudioSource* player = nullptr;
    GameController* controller = nullptr;
    GameSounds* sounds = nullptr;
    TrackView view;

    static GameScene Build(Scene& scene, const GameSceneOptions& options = {});

    // True in builds made for development (no NDEBUG), or with TALOMIR_DEVELOPMENT=1.
    static bool DevelopmentBuild();
};
