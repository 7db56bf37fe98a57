/*
 * Keeps developer lines in one shared state that tidies itself: each access through S() drops
 * gizmo lines from an earlier frame and debug lines past their time. The colour outlasts the frame
 * until SetColor or Clear changes it.
 */
#include "platform/core/Gizmos.h"

#include <algorithm>

#include "platform/core/Time.h"

namespace Engine {
namespace {

struct State {
    Color color = Color::white();
    int frame = -1;
    std::vector<DebugLine> gizmo, debug;
};

State& S() {
    static State s;
    const int frame = Time::frameCount();
    if (s.frame != frame) {
        s.frame = frame;
        s.gizmo.clear();
    }
    const float now = Time::unscaledTime();
    // The strict comparison keeps a zero-duration line, whose until equals the time it was drawn,
    // for as long as the clock reads the same.
    std::erase_if(s.debug, [now](const DebugLine& l) { return l.until < now; });
    return s;
}

}  // namespace

Color Gizmos::color() { return S().color; }
void Gizmos::SetColor(Color c) { S().color = c; }

void Gizmos::DrawLine(Vector3 from, Vector3 to) {
    State& s = S();
    s.gizmo.push_back({from, to, s.color, Time::unscaledTime()});
}

void Gizmos::DrawDebugLine(Vector3 from, Vector3 to, Color c, float duration) {
    S().debug.push_back({from, to, c, Time::unscaledTime() + std::max(duration, 0.f)});
}

std::vector<DebugLine> Gizmos::Lines() {
    State& s = S();
    std::vector<DebugLine> out = s.gizmo;
    out.insert(out.end(), s.debug.begin(), s.debug.end());
    return out;
}

void Gizmos::Clear() {
    State& s = S();
    s.gizmo.clear();
    s.debug.clear();
    s.color = Color::white();
}

}  // namespace Engine
