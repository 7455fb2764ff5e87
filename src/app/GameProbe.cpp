#include "app/GameProbe.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/Renderer.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "recording/Recorder.h"
#include "recording/RoundScore.h"
#include "scene/GameController.h"
#include "ui/Menu.h"
#include "ui/MenuButton.h"
#include "ui/UI_LabelEasing.h"
#include "util/Settings.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#endif

using json = nlohmann::json;

namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

const char* PhaseName(GameProbe::Phase p) {
    switch (p) {
        case GameProbe::Phase::Recording:
            return "rec";
        case GameProbe::Phase::Playing:
            return "play";
        case GameProbe::Phase::Other:
            break;
    }
    return "other";
}

void EachObject(GameObject* o, const std::function<void(GameObject*)>& visit) {
    if (!o->activeInHierarchy()) return;
    visit(o);
    for (int k = 0; k < o->childCount(); ++k) EachObject(o->GetChild(k), visit);
}

}  // namespace

void GameProbe::AddTo(Scene& scene) {
#if defined(__EMSCRIPTEN__)
    scene.CreateObject("Probe")->AddComponent<GameProbe>();
#else
    const char* log = std::getenv("TALOMIR_FRAME_LOG");
    if (!log || !*log) return;
    auto* probe = scene.CreateObject("Probe")->AddComponent<GameProbe>();
    probe->logFile = log;
    probe->KeepFrames(true);
#endif
}

void GameProbe::Awake() {
    main = this;
}

void GameProbe::OnDestroy() {
    if (main == this) main = nullptr;
    if (logFile.empty()) return;
    if (std::FILE* f = std::fopen(logFile.c_str(), "w")) {
        const std::string text = FramesText();
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    } else {
        Log::Error("Cannot write the frame log " + logFile);
    }
}

void GameProbe::KeepFrames(bool keep) {
    keep_ = keep;
    if (keep) frames_.clear();
    last_ = -1;
}

void GameProbe::LateUpdate() {
    if (!keep_) return;
    const double now = Now();
    if (last_ >= 0) {
        Phase phase = Phase::Other;
        if (const Recorder* rec = Recorder::main) {
            if (rec->recFlag)
                phase = Phase::Recording;
            else if (rec->isPlayState)
                phase = Phase::Playing;
        }
        frames_.push_back({phase, float(now - last_)});
    }
    last_ = now;
}

std::string GameProbe::FramesText() const {
    std::string text;
    char line[48];
    for (const Interval& i : frames_) {
        std::snprintf(line, sizeof line, "%s %.3f\n", PhaseName(i.phase), double(i.seconds) * 1000.0);
        text += line;
    }
    return text;
}

std::string GameProbe::StateJson() const {
    json state;
    const float w = float(Screen::width()), h = float(Screen::height());
    state["screen"] = {Screen::width(), Screen::height()};
    state["frame"] = Time::frameCount();
    if (const Recorder* rec = Recorder::main) {
        state["step"] = rec->round().step;
        state["recording"] = rec->recFlag;
        state["playing"] = rec->isPlayState;
        state["micReady"] = rec->isMicrophoneInitialized;
        state["slices"] = rec->round().pieces.size();
        state["piece"] = rec->round().piece;
        state["solved"] = rec->round().solved;
        state["originalSamples"] = rec->round().original ? rec->round().original->samples() : 0;
        state["resultSamples"] = rec->round().result ? rec->round().result->samples() : 0;
        // Nothing of the round on its way and the screen still: the moment a player's tap lands as meant.
        bool busy = rec->processingOriginal() || rec->setInteractableRunning() || MenuButton::blockUpdate ||
                    (RoundScore::main && RoundScore::main->scoring());
        if (const GameController* c = GameController::main) busy = busy || c->loadingOriginal();
        if (const Menu* m = Menu::main) busy = busy || m->cor_ShowLabelsForStep.IsRunning();
        state["busy"] = busy;
    }
    // What the saved panel says (where the last save went).
    if (const Menu* m = Menu::main; m && m->txt_SavedToPath) state["savedTo"] = m->txt_SavedToPath->text;
    state["settings"] = {{"showTips", Settings::showTips},
                         {"sounds", Settings::sounds},
                         {"recordClick", Settings::recordClick},
                         {"normalizeVolume", Settings::normalizeVolume},
                         {"segmentLength", Settings::segmentLength}};
    json panels = json::array(), moving = json::array(), buttons = json::array();
    for (const auto& root : scene().roots())
        EachObject(root.get(), [&](GameObject* o) {
            if (auto* label = o->GetComponent<UI_LabelEasing>()) {
                if (label->inProcess)
                    moving.push_back(o->name);
                else if (!label->isHided)
                    panels.push_back(o->name);
            }
            if (!o->GetComponent<MenuButton>() && !o->GetComponent<Selectable>()) return;
            auto* rt = o->GetComponent<RectTransform>();
            if (!rt || w <= 0 || h <= 0) return;
            glm::vec3 c[4];
            rt->GetWorldCorners(c);
            // World is drawable pixels from the bottom left; the page counts from the top left.
            const std::string parent = o->parent() ? o->parent()->name + "/" : "";
            buttons.push_back({{"name", o->name},
                               {"path", parent + o->name},
                               {"rect", {c[0].x / w, 1.f - c[2].y / h, c[2].x / w, 1.f - c[0].y / h}}});
        });
    state["panels"] = panels;
    state["moving"] = moving;
    state["buttons"] = buttons;
    return state.dump();
}

#if defined(__EMSCRIPTEN__)
// The page's side: Module._talomir_probe_state() hands the JSON to Module.onProbe, and
// Module._talomir_probe_frames(1) starts keeping frame intervals, (0) hands them over (as text) and stops.
EM_JS(void, talomir_probe_reply, (const char* kind, const char* text),
      { Module.onProbe&& Module.onProbe(UTF8ToString(kind), UTF8ToString(text)); });

extern "C" {
EMSCRIPTEN_KEEPALIVE void talomir_probe_state() {
    if (!GameProbe::main) return;
    talomir_probe_reply("state", GameProbe::main->StateJson().c_str());
}
EMSCRIPTEN_KEEPALIVE void talomir_probe_frames(int keep) {
    if (!GameProbe::main) return;
    if (!keep) talomir_probe_reply("frames", GameProbe::main->FramesText().c_str());
    GameProbe::main->KeepFrames(keep != 0);
}
}
#endif
