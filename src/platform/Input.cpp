#include "platform/Input.h"

#include <algorithm>
#include <set>
#include <vector>

#include "platform/Scene.h"

namespace {

// kind decides which field counts: v for pointer positions and scroll steps, key for keys, text
// for typed text or a dropped file's path.
struct QueuedEvent {
    enum Kind { Down, Up, Move, Scroll, KeyDown, KeyUp, Text, Drop } kind;
    glm::vec2 v{0.f};
    KeyCode key = KeyCode::None;
    std::string text;
};

// held, keysHeld and position carry over from frame to frame; the down, up, scroll, text and
// dropped values last until the next BeginFrame.
struct State {
    std::vector<QueuedEvent> queue;
    bool held = false, down = false, up = false;
    glm::vec2 position{0.f};
    glm::vec2 scroll{0.f};
    std::set<KeyCode> keysHeld, keysDown, keysUp;
    std::string text;
    std::vector<std::string> dropped;
};

// A local static is built at the first call, so other static initialisers can use it whatever
// their order.
State& S() {
    static State s;
    return s;
}

// The value itself is not read; the initialiser matters, as it registers the reset.
const bool g_reset = Scene::AddStaticReset([] { Input::Reset(); });

}  // namespace

// Only button 0 is tracked, so other numbers give false.
bool Input::GetMouseButtonDown(int button) {
    return button == 0 && S().down;
}
bool Input::GetMouseButtonUp(int button) {
    return button == 0 && S().up;
}
bool Input::GetMouseButton(int button) {
    return button == 0 && S().held;
}
glm::vec2 Input::mousePosition() {
    return S().position;
}
glm::vec2 Input::mouseScrollDelta() {
    return S().scroll;
}
bool Input::GetKeyDown(KeyCode key) {
    return S().keysDown.count(key) > 0;
}
bool Input::GetKeyUp(KeyCode key) {
    return S().keysUp.count(key) > 0;
}
bool Input::GetKey(KeyCode key) {
    return S().keysHeld.count(key) > 0;
}
const std::vector<std::string>& Input::droppedFiles() {
    return S().dropped;
}

namespace {
// Input waiting for the next frame: that frame draws (and a resting loop runs it at once).
void Queued() {
    if (Scene* scene = Scene::Current()) scene->RequestRedraw();
}
}  // namespace

void Input::QueueDroppedFile(const std::string& path) {
    S().queue.push_back({QueuedEvent::Drop, {}, KeyCode::None, path});
    Queued();
}

const std::string& Input::inputString() {
    return S().text;
}

void Input::QueuePointerDown(glm::vec2 p) {
    S().queue.push_back({QueuedEvent::Down, p, KeyCode::None, {}});
    Queued();
}
void Input::QueuePointerUp(glm::vec2 p) {
    S().queue.push_back({QueuedEvent::Up, p, KeyCode::None, {}});
    Queued();
}
void Input::QueuePointerMove(glm::vec2 p) {
    S().queue.push_back({QueuedEvent::Move, p, KeyCode::None, {}});
    Queued();
}
void Input::QueueScroll(glm::vec2 steps) {
    S().queue.push_back({QueuedEvent::Scroll, steps, KeyCode::None, {}});
    Queued();
}
void Input::QueueKeyDown(KeyCode key) {
    S().queue.push_back({QueuedEvent::KeyDown, {}, key, {}});
    Queued();
}
void Input::QueueKeyUp(KeyCode key) {
    S().queue.push_back({QueuedEvent::KeyUp, {}, key, {}});
    Queued();
}
void Input::QueueText(const std::string& utf8) {
    S().queue.push_back({QueuedEvent::Text, {}, KeyCode::None, utf8});
    Queued();
}

void Input::BeginFrame() {
    State& s = S();
    s.down = s.up = false;
    s.scroll = glm::vec2(0.f);
    s.keysDown.clear();
    s.keysUp.clear();
    s.text.clear();
    s.dropped.clear();
    // The queue is emptied explicitly because a moved-from vector has no guaranteed contents.
    auto events = std::move(s.queue);
    s.queue.clear();
    for (const auto& e : events) {
        switch (e.kind) {
            case QueuedEvent::Down:
                s.position = e.v;
                // A second Down while held is no new press. A Down and Up in one batch leave both
                // down and up true with held false, so a quick click is not lost.
                if (!s.held) s.down = true;
                s.held = true;
                break;
            case QueuedEvent::Up:
                s.position = e.v;
                if (s.held) s.up = true;
                s.held = false;
                break;
            case QueuedEvent::Move:
                s.position = e.v;
                break;
            case QueuedEvent::Scroll:
                s.scroll += e.v;
                break;
            case QueuedEvent::KeyDown:
                // Repeated KeyDown events of a held key do not count as new presses.
                if (!s.keysHeld.count(e.key)) s.keysDown.insert(e.key);
                s.keysHeld.insert(e.key);
                break;
            case QueuedEvent::KeyUp:
                // erase returns how many keys it removed, so a KeyUp for a key not held is
                // ignored.
                if (s.keysHeld.erase(e.key)) s.keysUp.insert(e.key);
                break;
            case QueuedEvent::Text:
                s.text += e.text;
                break;
            case QueuedEvent::Drop:
                s.dropped.push_back(e.text);
                break;
        }
    }
}

// Also drops queued events and held buttons, without reporting any release.
void Input::Reset() {
    S() = State{};
}

void Input::Install(Scene& scene) {
    // The address of the state serves as the key and stays the same after Reset, which assigns
    // into the same object. When AttachOnce refuses, no second BeginFrame is added, which would
    // wipe the presses of the first within the same frame.
    if (!scene.AttachOnce(&S())) return;
    scene.slots.input.push_back([] { Input::BeginFrame(); });
}
