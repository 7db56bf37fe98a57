/*
 * Turns window templates written as JSON text into a packed, running window system that tests can
 * drive and look at. SetUp registers the types and writes the shared content; a test then adds its
 * windows with AddWindow, using Window and Box for the text, and calls Boot. Boot packs what has
 * been written so far, so files come before it, and it fills cam, canvas and wm, which are null
 * until then. After that ShowNow and Get fetch windows by name, and the small readers report
 * depth, culling, background, script hooks and screen pixels.
 */
#pragma once
// A Default package with the window system's shared templates and the windows a test writes, packed and set up
// through the registry; a small screen drawn by one camera whose UI root carries the layers and the manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BaseFrame/FileSystem/ContentFixture.h"
#include "HUD/Window/BaseWindow.h"
#include "HUD/Window/LayerManager.h"
#include "HUD/Window/WindowChildSorter.h"
#include "HUD/Window/WindowManager.h"
#include "HUD/Window/WindowSorter.h"
#include "HUD/Window/WindowTypes.h"
#include "platform/core/Application.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/package/PackageAssets.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Shader.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/UILua.h"

namespace WinTest {

// A child rect covering pixels [x, x + w) x [y, y + h) of a full-screen parent, drawn in one colour.
inline std::string Box(int id, const std::string& name, int x, int y, int w, int h, const std::string& rgba,
                       const std::string& extra = "") {
    // Anchors and pivot at 0 make pos the bottom-left corner and sizeDelta the plain size. The
    // object takes id and its image id + 1, so further boxes need ids at least 2 apart. The extra
    // text lands inside the component list after the image and must start with a comma; with
    // Box(10, ...) a free id for it is 12.
    return R"({"id":)" + std::to_string(id) + R"(,"name":")" + name +
           R"(","transform":{"rect":true,"anchorMin":[0,0],"anchorMax":[0,0],"pivot":[0,0],"pos":[)" +
           std::to_string(x) + "," + std::to_string(y) + R"(,0],"sizeDelta":[)" + std::to_string(w) + "," +
           std::to_string(h) + R"(]},"components":[{"id":)" + std::to_string(id + 1) +
           R"(,"type":"Engine.UI.Image","fields":{"color":[)" + rgba + "]}}" + extra + "]}";
}

// A full-screen window template: a BaseWindow (fields), a root canvas, then children.
inline std::string Window(const std::string& name, const std::string& fields, const std::string& children = "",
                          const std::string& type = "Tarvik.BaseWindow") {
    // Ids 1 to 3 are used here, so children need higher ones. Both fields and children are pasted
    // in as they are: comma-separated, without outer braces or brackets, and either may be empty.
    return R"({"format":1,"root":{"id":1,"name":")" + name +
           R"(","transform":{"rect":true,"anchorMin":[0,0],"anchorMax":[1,1],"offsetMin":[0,0],"offsetMax":[0,0]},)"
           R"("components":[{"id":2,"type":")" + type + R"(","fields":{)" + fields +
           R"(}},{"id":3,"type":"Engine.Canvas"}],"children":[)" +
           children + "]}}";
}

class WindowFixture : public FsTest::ContentFixture {
public:
    static constexpr int W = 64, H = 32;

    void SetUp() override {
        ContentFixture::SetUp();
        // Templates name their components by type string, so the types must be registered before
        // Boot loads any, and the publishers added before a script reaches for Host.
        Tarvik::RegisterWindowTypes();
        EasyLua::EasyLuaGlobal::AddPublisher(Engine::PublishUI);
        EasyLua::EasyLuaGlobal::AddPublisher(Tarvik::PublishWindow);
        Engine::Screen::SetResolution(W, H);
        // Fatal, because the pixel checks need a device; gtest then skips the test body.
        ASSERT_TRUE(Engine::GraphicsDevice::Available());
        const auto def = src / "ResourceAsset";
        FsTest::WriteFile(def / "bundles.json", R"({"bundles":[{"folder":"Lua","bundle":"lua","tags":["Lua"]}]})");
        FsTest::WriteFile(def / "Configs/appConfigs.txt", "id\tResVersion\n1\t7\n");
        FsTest::WriteFile(def / "UIWindow/UIWindowBG/WindowBG.prefab.json",
                          R"({"format":1,"root":{"id":1,"name":"WindowBG","transform":{"rect":true,)"
                          R"("anchorMin":[0.5,0.5],"anchorMax":[0.5,0.5]},"components":[{"id":2,"type":"Engine.UI.Image"},)"
                          R"({"id":3,"type":"Engine.Canvas"}]}})");
        FsTest::WriteFile(def / "UIWindow/UIWindowBG/LobbyBG.prefab.json",
                          R"({"format":1,"root":{"id":1,"name":"LobbyBG","transform":{"rect":true,"anchorMin":[0,0],)"
                          R"("anchorMax":[1,1],"offsetMin":[0,0],"offsetMax":[0,0]},"components":[{"id":2,)"
                          R"("type":"Engine.UI.RawImage","fields":{"color":[1,0,0,0.5],"raycastTarget":false}}]}})");
        FsTest::WriteFile(def / "Prefab/WaitObject.prefab.json",
                          R"({"format":1,"root":{"id":1,"name":"WaitObject","transform":{"rect":true},)"
                          R"("components":[{"id":2,"type":"Engine.UI.Image"}]}})");
        // A clip of half a second without curves: it takes time but moves nothing.
        FsTest::WriteFile(def / "AnimationClip/eff_UI_cx.anim.json", R"({"length":0.5,"curves":[]})");
        // Records every hook as "<object>.<hook> " in the global `hooks`.
        FsTest::WriteFile(def / "Lua/Probe.lua.txt", R"lua(---@class Probe
Probe = {}
for _, n in ipairs({"Awake", "OnEnable", "BeforeShow", "OnAfterPushWindow", "OnShow", "BeforeHide", "OnHide"}) do
    Probe[n] = function(self)
        hooks = (hooks or "") .. self.gameObject.name:gsub("%(Clone%)", "") .. "." .. n .. " "
    end
end
)lua");
    }
    void TearDown() override {
        // The shared background is static and outlives the fixture, so it is released before the
        // base teardown; otherwise the next test would start with this one's object.
        Tarvik::BaseWindow::globleBG.reset();
        ContentFixture::TearDown();
    }

    void AddWindow(const std::string& path, const std::string& json) {
        // The path is relative to the asset folder and has no extension: "UIWindow/Low" is the
        // window that Get("Low") finds.
        FsTest::WriteFile(src / "ResourceAsset" / (path + ".prefab.json"), json);
    }
    void AddFile(const std::string& path, const std::string& text) { FsTest::WriteFile(src / "ResourceAsset" / path, text); }

    // Packs, sets up the default package and its scripts, then builds the UI root.
    void Boot(bool withShaders = true) {
        // The order matters: the registry is set up over the packed files, the default package is
        // updated from it, and its script environment comes last.
        Pack();
        InitRegistry();
        RunRoutine(Fs().GetDefaultDLC()->UpdateAsset());
        Await(Fs().SetUpDefaultDLCEnv());
        auto* camGo = Engine::GameObject::Create("UICamera");
        camGo->transform()->SetPosition({0, 0, -10});
        cam = camGo->AddComponent<Engine::Camera>();
        cam->SetOrthographic(true);
        // Orthographic size is half the view height, so 16 gives 32 units over 32 pixels. One
        // world unit is one pixel, which lets tests place objects by pixel numbers.
        cam->SetOrthographicSize(H / 2.f);
        cam->SetClearFlags(Engine::CameraClearFlags::SolidColor);
        cam->SetBackgroundColor(Engine::Color::black());
        auto* root = Engine::GameObject::Create("UIRoot");
        // Kept inactive while components are added, so the manager wakes only at SetActive(true)
        // below, with its camera and shaders already assigned.
        root->SetActive(false);
        root->AddComponent<Engine::RectTransform>();
        canvas = root->AddComponent<Engine::Canvas>();
        canvas->SetRenderMode(Engine::RenderMode::ScreenSpaceCamera);
        canvas->SetWorldCamera(cam);
        canvas->SetPlaneDistance(5);
        root->AddComponent<Engine::GraphicRaycaster>();
        root->AddComponent<LayerManager>();
        wm = root->AddComponent<WindowManager>();
        wm->windowCamera = Engine::Ref<Engine::Camera>(cam);
        // With false both shader references stay empty, for tests of the manager without them.
        if (withShaders) {
            wm->m_BlurShader = Engine::Ref<Engine::Shader>(Engine::Shader::Find("Hidden/WindowBlur"));
            wm->m_CopyShader = Engine::Ref<Engine::Shader>(Engine::Shader::Find("Hidden/BlitCopy"));
        }
        root->SetActive(true);
        // Runs after activation, when the manager is awake, and gives test scripts the global wm.
        Lua().DoString("wm = Host.Tarvik.SingletonObject_WindowManager.Instance", "test");
    }

    Tarvik::BaseWindow* Get(const std::string& name) { return wm->GetWindowSync(name); }
    Tarvik::BaseWindow* ShowNow(const std::string& name) { return wm->ShowWindowSync(name); }
    int Depth(Tarvik::BaseWindow* w) { return w->GetWindowRootSorter()->curRootDepth; }
    bool Culled(Tarvik::BaseWindow* w) { return w->GetWindowRootSorter()->IsCulled(); }
    // A window without a background object counts as not shown. activeSelf is the object's own
    // flag, so a culled window can still return true.
    bool BGShown(Tarvik::BaseWindow* w) { return w->goBG && w->goBG->activeSelf(); }
    // Reading also empties the record, so each call returns the hooks since the one before.
    std::string Hooks() { return Lua().Eval<std::string>("local h = hooks or '' hooks = '' return h", "test"); }
    void Run(const std::string& code) { Lua().DoString(code, "test"); }

    // Pixel of the screen (from the bottom-left), bytes.
    static std::vector<int> Px(int x, int y) {
        // Reads one pixel of whatever was drawn last, so a test runs a frame first. The screen is
        // bound before ReadPixels, which copies from the bound target.
        Engine::Texture2D t("px", 1, 1, Engine::TextureFormat::RGBA32);
        Engine::GraphicsDevice::BindScreen();
        t.ReadPixels(Engine::Rect(static_cast<float>(x), static_cast<float>(y), 1, 1), 0, 0);
        const auto& p = t.pixels();
        return {p[0], p[1], p[2], p[3]};
    }
    static void ExpectPx(int x, int y, std::vector<int> want, int tol = 4) {
        // Compares red, green and blue; alpha is ignored, so want needs three values.
        const auto got = Px(x, y);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], want[i], tol) << "pixel (" << x << "," << y << ") channel " << i;
    }

    Engine::Camera* cam = nullptr;
    Engine::Canvas* canvas = nullptr;
    WindowManager* wm = nullptr;
};

}  // namespace WinTest
