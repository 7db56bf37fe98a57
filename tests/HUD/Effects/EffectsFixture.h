/*
 * Extends the script host for tests that draw: SetUp fixes the screen at 32 by 32 and publishes
 * the UI and effect types to Lua, and the helpers build materials, meshes, cubes and a camera
 * whose pixels can be predicted. The fixture owns the materials and meshes it makes, while tests
 * and renderers get plain pointers. A test builds its scene, runs frames and then compares
 * colours, pixels through ExpectPx, or logged text through Count.
 */
#pragma once
// The script host with the effects published, a small screen, materials by key, cubes and pixel reads.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HUD/Common/Render/EffectMaterials.h"
#include "HUD/Common/Render/RenderLua.h"
#include "HUD/Common/UIExtension/UIExtensionLua.h"
#include "HUD/Common/Utils/CaptureLua.h"
#include "HUD/Components/EffectComponentsLua.h"
#include "HUD/EasyLua/ScriptHostFixture.h"
#include "platform/core/Application.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Shader.h"
#include "platform/ui/UILua.h"
#include "platform/ui/UITypes.h"
#include "support/PixelReads.h"

class EffectsFixture : public ScriptHostFixture {
protected:
    void SetUp() override {
        ScriptHostFixture::SetUp();
        Engine::Screen::SetResolution(32, 32);
        // A fatal failure here ends SetUp and skips the test body, so a machine without a graphics
        // device reports this instead of wrong pixels.
        ASSERT_TRUE(Engine::GraphicsDevice::Available());
        Engine::RegisterUITypes();
        Tarvik::RegisterRenderEffectTypes();
        RegisterUIExtensionTypes();
        RegisterEffectComponentTypes();
        EasyLua::EasyLuaGlobal::AddPublisher(Engine::PublishUI);
        EasyLua::EasyLuaGlobal::AddPublisher(Tarvik::PublishCaptureUtils);
        EasyLua::EasyLuaGlobal::AddPublisher(Tarvik::PublishRenderEffects);
        EasyLua::EasyLuaGlobal::AddPublisher(PublishUIExtension);
        EasyLua::EasyLuaGlobal::AddPublisher(PublishEffectComponents);
        // Looks the key up at each request, so a material added later by AssetMaterial is found;
        // an unknown key gives null.
        Tarvik::EffectMaterials::SetSource([this](const std::string& key) -> Engine::Material* {
            auto it = assetMaterials.find(key);
            return it == assetMaterials.end() ? nullptr : it->second.get();
        });
        logId = Engine::Debug::AddListener([this](const std::string& m, const std::string&, Engine::LogType) { logs.push_back(m); });
    }
    void TearDown() override {
        // Both callbacks capture this fixture, so they are detached first. The world is destroyed
        // next, and then the materials and meshes its renderers were given.
        Engine::Debug::RemoveListener(logId);
        Tarvik::EffectMaterials::SetSource(nullptr);
        ScriptHostFixture::TearDown();
        assetMaterials.clear();
        materials.clear();
        meshes.clear();
    }

    // The package's material `key` with `shader`.
    Engine::Material* AssetMaterial(const std::string& key, const char* shader) {
        auto& m = assetMaterials[key];
        // A second call with the same key frees the earlier material, so its old pointer must not
        // be used again.
        m = std::make_unique<Engine::Material>(Engine::Shader::Find(shader));
        return m.get();
    }
    Engine::Material* MakeMaterial(const char* shader, Engine::Color c) {
        materials.push_back(std::make_unique<Engine::Material>(Engine::Shader::Find(shader)));
        materials.back()->SetColor("_Color", c);
        return materials.back().get();
    }

    // A camera above the origin looking down (screen x = world x, screen y = world z), `pxPerUnit` pixels a unit.
    Engine::Camera* TopCamera(Engine::Color clear = Engine::Color::white(), float halfHeight = 4) {
        auto* go = Engine::GameObject::Create("TopCamera");
        go->transform()->SetPosition({0, 10, 0});
        go->transform()->SetRotation(Engine::Quaternion::Euler(90, 0, 0));
        auto* cam = go->AddComponent<Engine::Camera>();
        cam->SetOrthographic(true);
        // Half height 4 shows 8 units on 32 pixels, 4 pixels a unit. PxX and PxY assume that
        // default; with another value the scale is 16 / halfHeight.
        cam->SetOrthographicSize(halfHeight);
        cam->SetBackgroundColor(clear);
        cam->SetNearClipPlane(0.1f);
        cam->SetFarClipPlane(100);
        return cam;
    }

    // A unit cube (two submeshes: top/bottom, then the sides) with normals and uvs.
    Engine::Mesh* CubeMesh() {
        auto m = std::make_unique<Engine::Mesh>();
        // Each face has its own four vertices, 24 in all, so that corners can have a separate
        // normal and uv per face.
        std::vector<Engine::Vector3> v, n;
        std::vector<Engine::Vector2> uv;
        std::vector<int> caps, sides;
        // Faces: normal, u axis, v axis (u x v = normal, clockwise seen from outside).
        const Engine::Vector3 faces[6][3] = {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                                             {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                             {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}};
        for (int f = 0; f < 6; ++f) {
            const auto& [nn, uu, vv] = faces[f];
            const int base = static_cast<int>(v.size());
            for (int k = 0; k < 4; ++k) {
                // The corners run (-,-), (+,-), (+,+), (-,+) along u and v. For the top face k = 1
                // gives (0.5, 0.5, 0.5) with uv (1, 0).
                const float su = (k == 1 || k == 2) ? 0.5f : -0.5f, sv = k >= 2 ? 0.5f : -0.5f;
                v.push_back(nn * 0.5f + uu * su + vv * sv);
                n.push_back(nn);
                uv.push_back({su + 0.5f, sv + 0.5f});
            }
            // The first two rows of the table are top and bottom, so their order decides the
            // submesh.
            auto& t = f < 2 ? caps : sides;
            // Two triangles share the diagonal from the first to the third corner: the second
            // face, with base 4, gives 4, 5, 6 and 4, 6, 7.
            t.insert(t.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        m->SetVertices(v);
        m->SetNormals(n);
        m->SetUVs(uv);
        m->SetSubMeshCount(2);
        m->SetTriangles(caps, 0);
        m->SetTriangles(sides, 1);
        meshes.push_back(std::move(m));
        return meshes.back().get();
    }

    Engine::MeshRenderer* Cube(Engine::Vector3 pos, Engine::Material* m, Engine::Vector3 scale = {1, 1, 1}) {
        auto* go = Engine::GameObject::Create("Cube");
        go->transform()->SetPosition(pos);
        go->transform()->SetLocalScale(scale);
        go->AddComponent<Engine::MeshFilter>()->SetSharedMesh(CubeMesh());
        auto* r = go->AddComponent<Engine::MeshRenderer>();
        r->SetSharedMaterial(m);
        return r;
    }

    // Screen pixel of a world point seen by TopCamera (32 x 32, 4 units up and down).
    static int PxX(float x) { return static_cast<int>(16 + x * 4); }
    static int PxY(float z) { return static_cast<int>(16 + z * 4); }

    // Pixel (bytes) of `rt` (null: the screen), from the bottom-left.
    static std::vector<int> Px(int x, int y, Engine::RenderTexture* rt = nullptr) { return TestSupport::ReadPixel(x, y, rt); }
    static void ExpectPx(int x, int y, std::vector<int> want, Engine::RenderTexture* rt = nullptr, int tol = 2) {
        const auto got = Px(x, y, rt);
        // want needs four entries; a negative one leaves that channel unchecked.
        for (size_t i = 0; i < 4; ++i)
            if (want[i] >= 0) {
                EXPECT_NEAR(got[i], want[i], tol) << "pixel (" << x << "," << y << ") channel " << i;
            }
    }
    int Count(const std::string& text) const {
        int n = 0;
        // Counts messages containing the text, so two hits in one message add 1.
        for (const auto& l : logs) n += l.find(text) != std::string::npos;
        return n;
    }

    std::map<std::string, std::unique_ptr<Engine::Material>> assetMaterials;
    std::vector<std::unique_ptr<Engine::Material>> materials;
    std::vector<std::unique_ptr<Engine::Mesh>> meshes;
    std::vector<std::string> logs;
    int logId = 0;
};
