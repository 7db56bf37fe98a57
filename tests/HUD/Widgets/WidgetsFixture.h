#pragma once
// The script host with the UI, the pointer widgets and the UI extensions published, an overlay canvas of
// 400 x 300 pixels, and a recorder script whose calls land in the global `log`.
#include <string>

#include "HUD/Common/UI/ListsLua.h"
#include "HUD/Common/UI/PointerWidgetsLua.h"
#include "HUD/Common/UIExtension/UIExtensionLua.h"
#include "HUD/EasyLua/ScriptHostFixture.h"
#include "platform/anim/AnimLua.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/Image.h"
#include "platform/ui/UILua.h"
#include "support/UIObjects.h"

inline const char* kRecorder = R"(---@class Recorder
Recorder = {}
local function rec(name) return function(self, e) log[#log + 1] = name end end
Recorder.OnPointerDown = rec("Down")
Recorder.OnPointerUp = rec("Up")
Recorder.OnPointerClick = rec("Click")
Recorder.OnPress = rec("Press")
Recorder.OnDoubleClick = rec("Double")
Recorder.OnDeselect = rec("Deselect")
Recorder.OnPointerEnter = rec("Enter")
Recorder.OnPointerExit = rec("Exit")
)";

class WidgetsFixture : public ScriptHostFixture {
protected:
    void SetUp() override {
        ScriptHostFixture::SetUp();
        RegisterListsTypes();
        RegisterPointerWidgetTypes();
        RegisterUIExtensionTypes();
        EasyLua::EasyLuaGlobal::AddPublisher(Engine::PublishUI);
        EasyLua::EasyLuaGlobal::AddPublisher(PublishLists);
        EasyLua::EasyLuaGlobal::AddPublisher(Engine::PublishAnim);
        EasyLua::EasyLuaGlobal::AddPublisher(PublishPointerWidgets);
        EasyLua::EasyLuaGlobal::AddPublisher(PublishUIExtension);
        Engine::Time::SetMaximumDeltaTime(10);
        Engine::Screen::SetResolution(400, 300);
        canvas = TestSupport::NewCanvas();
        canvas->gameObject()->AddComponent<Engine::GraphicRaycaster>();
        RunFrames(1);  // the canvas takes the screen's size
        Load(kRecorder);
        Run("log = {}");
    }
    // An image covering pixels [x0, x1) x [y0, y1) of `parent` (the canvas when null), origin bottom-left.
    template <class G = Engine::Image>
    G* Box(const std::string& name, float x0, float y0, float x1, float y1, Engine::Transform* parent = nullptr) {
        return TestSupport::PixelBox<G>(name, parent ? parent : canvas->transform(), x0, y0, x1, y1);
    }
    Tarvik::LuaBehaviour* Recorder() { return Bound("Recorder", "Recorder.lua.txt"); }
    std::string Log() {
        return Eval<std::string>("return table.concat(log, ' ')");
    }
    void ClearLog() { Run("log = {}"); }
    Engine::EventSystem& Es() { return Engine::EventSystem::current(); }
    Engine::Canvas* canvas = nullptr;
};
