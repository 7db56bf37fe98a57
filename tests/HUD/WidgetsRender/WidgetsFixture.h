#pragma once
// The script host with the render widgets published, a small screen seen by an orthographic camera one pixel a unit,
// a canvas in front of it, pixel reads and the log.
#include <memory>
#include <string>
#include <vector>

#include "HUD/EasyLua/ScriptHostFixture.h"
#include "HUD/UI/WidgetsRenderLua.h"
#include "platform/core/Application.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Material.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Shader.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UILua.h"
#include "platform/ui/UITypes.h"
#include "support/PixelReads.h"
#include "support/PixelScene.h"

class WidgetsFixture : public ScriptHostFixture {
protected:
    void SetUp() override {
        ScriptHostFixture::SetUp();
        ASSERT_TRUE(Engine::GraphicsDevice::Available());
        Engine::RegisterUITypes();
        RegisterWidgetsRenderTypes();
        EasyLua::EasyLuaGlobal::AddPublisher(Engine::PublishUI);
        EasyLua::EasyLuaGlobal::AddPublisher(PublishWidgetsRender);
        logId = Engine::Debug::AddListener(
            [this](const std::string& m, const std::string&, Engine::LogType) { logs.push_back(m); });
    }
    void TearDown() override {
        Engine::Debug::RemoveListener(logId);
        ScriptHostFixture::TearDown();
        materials.clear();
        textures.clear();
    }

    // A w x h screen; the camera sees world x, y as screen pixels.
    Engine::Camera* Screen(int w, int h, Engine::Color clear) {
        Engine::Screen::SetResolution(w, h);
        Engine::Camera* cam = TestSupport::PixelCamera(w, h, clear);
        cam->SetNearClipPlane(0.1f);
        cam->SetFarClipPlane(1000);
        return cam;
    }
    // A canvas in front of the camera, its lower-left corner at world (0, 0).
    Engine::Canvas* CameraCanvas(Engine::Camera* cam) {
        auto* go = Engine::GameObject::Create("Canvas");
        go->AddComponent<Engine::RectTransform>();
        auto* c = go->AddComponent<Engine::Canvas>();
        c->SetRenderMode(Engine::RenderMode::ScreenSpaceCamera);
        c->SetWorldCamera(cam);
        return c;
    }
    // A child rect with its lower-left corner at (x, y) of the parent's lower-left, w x h.
    static Engine::RectTransform* Rect(Engine::Transform* parent, const char* name, float x, float y, float w, float h) {
        auto* go = Engine::GameObject::Create(name);
        auto* rt = go->AddComponent<Engine::RectTransform>();
        rt->SetParent(parent, false);
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0, 0});
        rt->SetAnchoredPosition({x, y});
        rt->SetSizeDelta({w, h});
        return rt;
    }
    Engine::Material* MakeMaterial(const char* shader) {
        materials.push_back(std::make_unique<Engine::Material>(Engine::Shader::Find(shader)));
        return materials.back().get();
    }
    // A w x h texture, pixels RGBA rows top to bottom.
    Engine::Texture2D* Texture(int w, int h, std::vector<std::uint8_t> px) {
        textures.push_back(std::make_unique<Engine::Texture2D>("t", w, h, std::move(px)));
        textures.back()->SetFilterMode(Engine::FilterMode::Point);
        return textures.back().get();
    }
    Engine::Texture2D* Solid(Engine::Color c) {
        const auto b = [](float v) { return static_cast<std::uint8_t>(v * 255 + 0.5f); };
        return Texture(1, 1, {b(c.r), b(c.g), b(c.b), b(c.a)});
    }

    static std::vector<int> Px(int x, int y, Engine::RenderTexture* rt = nullptr) { return TestSupport::ReadPixel(x, y, rt); }
    int Count(const std::string& text) const {
        int n = 0;
        for (const auto& l : logs) n += l == text;
        return n;
    }

    std::vector<std::unique_ptr<Engine::Material>> materials;
    std::vector<std::unique_ptr<Engine::Texture2D>> textures;
    std::vector<std::string> logs;
    int logId = 0;
};
