#pragma once
// UI objects the tests build: rects placed in pixels of their parent, plain sized rects, an overlay canvas and a
// rect mask.
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectMask2D.h"

namespace TestSupport {

// A new object whose rect covers [x0, x1) x [y0, y1) of its parent's rect (origin and pivot bottom-left).
inline Engine::RectTransform* PixelRect(const std::string& name, Engine::Transform* parent, float x0, float y0, float x1,
                                        float y1) {
    auto* rt = Engine::GameObject::Create(name, parent)->AddComponent<Engine::RectTransform>();
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0, 0});
    rt->SetAnchoredPosition({x0, y0});
    rt->SetSizeDelta({x1 - x0, y1 - y0});
    return rt;
}

// The same with a component G on it (a graphic, most often).
template <class G>
G* PixelBox(const std::string& name, Engine::Transform* parent, float x0, float y0, float x1, float y1) {
    return PixelRect(name, parent, x0, y0, x1, y1)->gameObject()->template AddComponent<G>();
}

// A graphic placed so, in colour `c`.
template <class G>
G* PixelBox(const std::string& name, Engine::Transform* parent, float x0, float y0, float x1, float y1, Engine::Color c) {
    G* g = PixelBox<G>(name, parent, x0, y0, x1, y1);
    g->SetColor(c);
    return g;
}

// A new object with a rect of `size`, put under `parent` (when given) keeping its local place.
inline Engine::RectTransform* NewRect(const char* name, Engine::Vector2 size, Engine::RectTransform* parent = nullptr) {
    auto* rt = Engine::GameObject::Create(name)->AddComponent<Engine::RectTransform>();
    rt->SetSizeDelta(size);
    if (parent) rt->SetParent(parent, false);
    return rt;
}

// An object "Canvas" with a rect and an overlay canvas.
inline Engine::Canvas* NewCanvas() {
    auto* go = Engine::GameObject::Create("Canvas");
    go->AddComponent<Engine::RectTransform>();
    return go->AddComponent<Engine::Canvas>();
}

// An object "Area" with a RectMask2D over pixels [0, w) x [0, h) of the canvas.
inline Engine::GameObject* MaskArea(Engine::Canvas* canvas, float w, float h) {
    Engine::GameObject* area = PixelRect("Area", canvas->transform(), 0, 0, w, h)->gameObject();
    area->AddComponent<Engine::RectMask2D>();
    return area;
}

}  // namespace TestSupport
