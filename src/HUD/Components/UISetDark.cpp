/*
 * Switches a subtree between its dark and normal look from one flag, walking its animations, mesh
 * renderers, graphics and particle systems on each UpdateUI. A dark pass stores the graphics'
 * colours in mCache; the first pass after undarkening puts them back and empties the map.
 */
#include "UISetDark.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/Animation.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/core/GameObject.h"
#include "platform/render/Renderer.h"

using namespace Engine;

void UISetDark::SetDark(bool g) {
    dark = g;
    UpdateUI();
}

// Alpha passes through unchanged. With darkV 0.5, (1, 0, 0.5) gives h = -0.5 / 6, wrapped to about
// 0.917, and comes out as (0.5, 0, 0.25).
Color UISetDark::TranColorToDark(Color c) const {
    const float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b}), d = mx - mn;
    float h = 0;
    if (d > 0) {
        if (mx == c.r) h = std::fmod((c.g - c.b) / d, 6.f);
        else if (mx == c.g) h = (c.b - c.r) / d + 2;
        else h = (c.r - c.g) / d + 4;
        h /= 6;
        if (h < 0) h += 1;
    }
    // Black has mx 0, so s is 0 and the result is a grey of brightness darkV.
    const float s = mx > 0 ? d / mx : 0, v = darkV;
    // Back from hue, saturation and the new value.
    const float hh = h * 6, chroma = v * s, x = chroma * (1 - std::fabs(std::fmod(hh, 2.f) - 1)), m = v - chroma;
    float r = 0, g = 0, b = 0;
    if (hh < 1) r = chroma, g = x;
    else if (hh < 2) r = x, g = chroma;
    else if (hh < 3) g = chroma, b = x;
    else if (hh < 4) g = x, b = chroma;
    else if (hh < 5) r = x, b = chroma;
    else r = chroma, b = x;
    return {r + m, g + m, b + m, c.a};
}

void UISetDark::UpdateUI() {
    for (Animation* a : GetComponentsInChildren<Animation>(true)) a->SetEnabled(!dark);
    for (MeshRenderer* r : GetComponentsInChildren<MeshRenderer>(true)) r->SetEnabled(!dark);
    for (Graphic* g : GetComponentsInChildren<Graphic>(true)) {
        if (dark) {
            // try_emplace keeps the first saved colour, so a repeated dark pass can't overwrite it
            // with the darkened one.
            mCache.try_emplace(Ref<Graphic>(g), g->color());
            g->SetColor(TranColorToDark(g->color()));
        } else if (auto it = mCache.find(Ref<Graphic>(g)); it != mCache.end()) {
            g->SetColor(it->second);
        }
    }
    for (ParticleSystem* p : GetComponentsInChildren<ParticleSystem>(true)) {
        if (dark) {
            p->Clear();
            p->Stop();
        } else {
            p->Play();
        }
    }
    // Emptied so that the next darkening saves the colours afresh.
    if (!dark) mCache.clear();
}
