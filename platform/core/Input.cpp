/*
 * Turns injected key and mouse events into per-frame state. The Inject functions only queue;
 * BeginFrame applies the queue, so the getters see no change until it runs, and it has to run once
 * a frame for the down and up sets to last one frame. A single mutex guards the queue and the
 * state the getters read.
 */
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/core/Application.h"

namespace Engine {

namespace {

struct InputState {
    std::mutex mutex;
    std::vector<std::pair<int, bool>> queued;  // key codes; mouse buttons as -1 - button
    std::set<int> held, down, up;
    std::optional<Vector2> queuedPosition;
    Vector2 position;
};

InputState& State() {
    static InputState s;
    return s;
}

// Button 0 becomes -1 and button 1 becomes -2, which keeps buttons apart from non-negative key
// codes in the same sets.
int MouseCode(int button) { return -1 - button; }

bool In(const std::set<int>& s, int code) {
    std::lock_guard lock(State().mutex);
    return s.count(code) != 0;
}

void Queue(int code, bool isDown) {
    std::lock_guard lock(State().mutex);
    State().queued.emplace_back(code, isDown);
}

}  // namespace

bool Input::GetKey(KeyCode k) { return In(State().held, static_cast<int>(k)); }
bool Input::GetKeyDown(KeyCode k) { return In(State().down, static_cast<int>(k)); }
bool Input::GetKeyUp(KeyCode k) { return In(State().up, static_cast<int>(k)); }
bool Input::GetMouseButton(int b) { return In(State().held, MouseCode(b)); }
bool Input::GetMouseButtonDown(int b) { return In(State().down, MouseCode(b)); }
bool Input::GetMouseButtonUp(int b) { return In(State().up, MouseCode(b)); }
void Input::InjectKey(KeyCode k, bool isDown) { Queue(static_cast<int>(k), isDown); }
void Input::InjectMouseButton(int b, bool isDown) { Queue(MouseCode(b), isDown); }

Vector2 Input::mousePosition() {
    std::lock_guard lock(State().mutex);
    return State().position;
}

void Input::InjectMousePosition(Vector2 p) {
    std::lock_guard lock(State().mutex);
    State().queuedPosition = p;
}

void Input::BeginFrame() {
    InputState& s = State();
    std::lock_guard lock(s.mutex);
    s.down.clear();
    s.up.clear();
    for (const auto& [code, isDown] : s.queued) {
        if (isDown) {
            // A repeated press of a held key isn't a new down. A press and release queued together
            // leave the key in down and up but not in held.
            if (s.held.insert(code).second) s.down.insert(code);
        } else if (s.held.erase(code)) {
            s.up.insert(code);
        }
    }
    s.queued.clear();
    // Several moves queued within a frame collapse to the last one.
    if (s.queuedPosition) s.position = *s.queuedPosition;
    s.queuedPosition.reset();
}

void Input::Reset() {
    InputState& s = State();
    std::lock_guard lock(s.mutex);
    s.queued.clear();
    s.held.clear();
    s.down.clear();
    s.up.clear();
    s.queuedPosition.reset();
    s.position = {};
}

}  // namespace Engine
