#pragma once
// Greys out a UI subtree: graphics take their colour's hue and saturation at brightness darkV (saved first),
// animations and mesh renderers stop, particles clear; undarkening gives everything back.
#include <map>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Graphic.h"

class UISetDark : public Engine::MonoBehaviour {
public:
    void SetDark(bool g);
    Engine::Color TranColorToDark(Engine::Color c) const;
    void UpdateUI();

    bool dark = false;
    float darkV = 0.5f;
    std::map<Engine::Ref<Engine::Graphic>, Engine::Color> mCache;
};
