/*
 * Keeps the current frame's labels and hands each to the drawer as it arrives.
 */
#include "platform/ui/GUI.h"

#include "platform/core/Time.h"
#include "platform/ui/GUILabelRenderer.h"

namespace Engine {
namespace {

struct State {
    long long frame = -1;
    std::vector<GUILabel> labels;
    GUI::LabelDrawer drawer = GUILabelRenderer::Draw;
};

State& S() {
    static State s;
    return s;
}

// Drops the last frame's labels on the first use in a new frame. Both Label and labels() call it,
// so a frame without labels reads as empty, not stale.
void Roll() {
    State& s = S();
    if (s.frame == Time::frameCount()) return;
    s.frame = Time::frameCount();
    s.labels.clear();
}

}  // namespace

void GUI::Label(Rect position, const std::string& text, const GUIStyle& style) {
    Roll();
    S().labels.push_back({position, text, style});
    if (S().drawer) S().drawer(S().labels.back());
}

const std::vector<GUILabel>& GUI::labels() {
    Roll();
    return S().labels;
}

void GUI::SetLabelDrawer(LabelDrawer drawer) { S().drawer = std::move(drawer); }

}  // namespace Engine
