// Input: the primary pointer and key presses, as a static facade the game polls.
//
// The primary pointer is mouse button 0, which is also the first finger on a touch screen. Positions are
// in drawable pixels with the origin at the bottom-left, y up. The back key is KeyCode::Escape (Android's
// back button arrives as the same key).
//
// A backend (the SDL one in platform/sdl/SdlInput.cpp, or a test) queues events with the Queue* calls at
// any time on the main thread; BeginFrame(), run once per frame in the input slot, moves the queued events
// into this frame's state. A press and its release queued for the same frame both show in that frame
// (GetMouseButtonDown and GetMouseButtonUp are then both true).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

class Scene;

enum class KeyCode : int32_t {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Delete = 127,
    Alpha0 = '0',
    B = 'b',
    C = 'c',
    I = 'i',
    M = 'm',
    N = 'n',
    O = 'o',
    R = 'r',
    S = 's',
    V = 'v',
    LeftArrow = 1001,
    RightArrow = 1002,
    UpArrow = 1003,
    DownArrow = 1004,
    Home = 1005,
    End = 1006,
    LeftControl = 1010,
    RightControl = 1011,
    F1 = 1021,
    F12 = 1032,
};

struct Input {
    // Went down / went up during this frame, and is held now. Only button 0 (the primary pointer) exists;
    // other buttons read false.
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static bool GetMouseButton(int button);
    static glm::vec2 mousePosition();
    // Wheel steps of this frame (y > 0 away from the user).
    static glm::vec2 mouseScrollDelta();

    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool GetKey(KeyCode key);
    // Text typed during this frame (UTF-8), for input fields.
    static const std::string& inputString();
    // The files dropped on the window this frame (full paths, in the order they came).
    static const std::vector<std::string>& droppedFiles();

    // Backends.
    static void QueuePointerDown(glm::vec2 position);
    static void QueuePointerUp(glm::vec2 position);
    static void QueuePointerMove(glm::vec2 position);
    static void QueueScroll(glm::vec2 steps);
    static void QueueKeyDown(KeyCode key);
    static void QueueKeyUp(KeyCode key);
    static void QueueText(const std::string& utf8);
    static void QueueDroppedFile(const std::string& path);

    // Moves the queued events into this frame's state.
    static void BeginFrame();
    // Forgets everything (held keys, queued events, the pointer position).
    static void Reset();
    // Adds BeginFrame to the scene's input slot (once per scene).
    static void Install(Scene& scene);
};

// Scripted input for tests on the headless runtime: each call queues events for the next frame.
struct HeadlessInput {
    static void Press(glm::vec2 position) { Input::QueuePointerDown(position); }
    static void Release(glm::vec2 position) { Input::QueuePointerUp(position); }
    static void Move(glm::vec2 position) { Input::QueuePointerMove(position); }
    // Press and release in the same frame.
    static void Click(glm::vec2 position) {
        Input::QueuePointerDown(position);
        Input::QueuePointerUp(position);
    }
    static void Key(KeyCode key) {
        Input::QueueKeyDown(key);
        Input::QueueKeyUp(key);
    }
    static void Type(const std::string& utf8) { Input::QueueText(utf8); }
    static void Scroll(glm::vec2 steps) { Input::QueueScroll(steps); }
};
