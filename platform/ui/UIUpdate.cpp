/*
 * Keeps a process-wide list of canvas elements and prepares them for drawing. Register hooks
 * BeforeDraw into the current world, then stores the element with its owner's life record.
 * BeforeDraw rebuilds pending layout first, so elements see settled rects, then drops entries
 * whose owner is gone or destroyed before it calls into the rest.
 */
#include "platform/ui/UIUpdate.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/ui/ILayoutElement.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/text/FontEngine.h"

namespace Engine {

namespace {

struct Entry {
    std::shared_ptr<ObjectLife> life;
    ICanvasElement* element;
};

std::vector<Entry>& Elements() {
    static std::vector<Entry> v;
    return v;
}

}  // namespace

void UIUpdate::AttachToWorld() {
    // Another world has another serial, so it gets its own hook. With no current world nothing is
    // recorded, and the next Register tries again.
    static unsigned long long attached = 0;
    World* w = World::Current();
    if (!w || w->Serial() == attached) return;
    attached = w->Serial();
    w->AddHook(FramePhase::Render, [] { BeforeDraw(); });
}

void UIUpdate::Register(Object* owner, ICanvasElement* element) {
    AttachToWorld();
    auto& v = Elements();
    for (const Entry& e : v)
        if (e.element == element) return;
    v.push_back({owner->Life(), element});
}

void UIUpdate::Unregister(ICanvasElement* element) {
    auto& v = Elements();
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Entry& e) { return e.element == element; }), v.end());
}

void UIUpdate::BeforeDraw() {
    LayoutRebuilder::RebuildPending();
    auto& v = Elements();
    v.erase(std::remove_if(v.begin(), v.end(),
                           [](const Entry& e) { return !e.life || !e.life->object || e.life->object->IsDestroyed(); }),
            v.end());
    // A text laid out here may grow the atlas and so outdate texts prepared before it: a second round catches those.
    for (int round = 0; round < 2; ++round) {
        const uint32_t generation = FontEngine::Instance().atlas().generation();
        // Indexing and re-reading size() keep the loop valid if a call registers an element and
        // the vector reallocates.
        for (size_t i = 0; i < v.size(); ++i) v[i].element->PrepareForDraw();
        if (FontEngine::Instance().atlas().generation() == generation) break;
    }
}

}  // namespace Engine
