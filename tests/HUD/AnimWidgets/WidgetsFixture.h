#pragma once
// The effects' fixture (script host, pixel reads, captured log lines) with the widget components published, a
// 64 x 32 screen and an overlay canvas whose units are screen pixels.
#include "HUD/Components/WidgetComponentsLua.h"
#include "platform/core/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "support/UIObjects.h"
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

    Engine::Canvas* MakeCanvas() { return TestSupport::NewCanvas(); }
    // A child whose rect covers pixels [x0, x1) x [y0, y1) of its parent (origin bottom-left).
    template <class G = Engine::Image>
    G* Box(Engine::Transform* parent, float x0, float y0, float x1, float y1, Engine::Color c = Engine::Color::white()) {
        return TestSupport::PixelBox<G>("Box", parent, x0, y0, x1, y1, c);
    }
    Engine::Material* MakeMaterial(const char* shader) { return EffectsFixture::MakeMaterial(shader, Engine::Color::white()); }
};
