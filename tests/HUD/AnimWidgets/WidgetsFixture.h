#pragma once
// The effects' fixture (script host, pixel reads, captured log lines) with the widget components published, a
// 64 x 32 screen and an overlay canvas whose units are screen pixels.
#include "HUD/Components/WidgetComponentsLua.h"
#include "platform/core/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "tests/HUD/Effects/EffectsFixture.h"

class WidgetsFixture : public EffectsFixture {
protected:
    static constexpr int W = 64, H = 32;
    void SetUp() override {
        EffectsFixture::SetUp();
        Engine::Screen::SetResolution(W, H);
        Engine::Time::SetMaximumDeltaTime(10);
        RegisterWidgetComponentTypes();
        EasyLua::EasyLuaGlobal::AddPublisher(PublishWidgetComponents);
    }

    Engine::Canvas* MakeCanvas() {
        auto* go = Engine::GameObject::Create("Canvas");
        go->AddComponent<Engine::RectTransform>();
        return go->AddComponent<Engine::Canvas>();
    }
    // A child whose rect covers pixels [x0, x1) x [y0, y1) of its parent (origin bottom-left).
    template <class G = Engine::Image>
    G* Box(Engine::Transform* parent, float x0, float y0, float x1, float y1, Engine::Color c = Engine::Color::white()) {
        auto* go = Engine::GameObject::Create("Box", parent);
        auto* rt = go->AddComponent<Engine::RectTransform>();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0, 0});
        rt->SetAnchoredPosition({x0, y0});
        rt->SetSizeDelta({x1 - x0, y1 - y0});
        auto* g = go->AddComponent<G>();
        g->SetColor(c);
        return g;
    }
    Engine::Material* MakeMaterial(const char* shader) { return EffectsFixture::MakeMaterial(shader, Engine::Color::white()); }
};
