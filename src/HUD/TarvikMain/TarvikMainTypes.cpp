/*
 * Describes the windows and labels of this namespace twice: to the type registry, with their
 * authored fields, and to a Lua state, as classes scripts can use. Registration runs once per
 * process, while publishing acts on whichever state it is given. In both, a base comes before the
 * types derived from it.
 */
#include "HUD/TarvikMain/TarvikMainTypes.h"

#include <mutex>

#include "HUD/TarvikMain/LuaBaseWindow.h"
#include "HUD/TarvikMain/LuaTableBridge.h"
#include "HUD/TarvikMain/UIVersionLabel.h"
#include "HUD/TarvikMain/UIWaitWindow.h"
#include "HUD/Window/WindowTypes.h"
#include "platform/core/TypeInfo.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/UITypes.h"

namespace Tarvik::Main::Lua {

using Engine::FieldFlag;
using Engine::TypeInfo;

void RegisterTarvikMainTypes() {
    // If the lambda throws, the flag stays unset and the next call runs it again from the start.
    static std::once_flag once;
    std::call_once(once, [] {
        // The types below build on BaseWindow and the UI labels, so those registrations go first.
        Tarvik::RegisterWindowTypes();
        Engine::RegisterUITypes();
        constexpr FieldFlag AS = FieldFlag::Authored | FieldFlag::Script;
        TypeInfo::Register<LuaBaseWindow, Tarvik::BaseWindow>("Tarvik.Main.Lua.LuaBaseWindow")
            .Field("isResiden", &LuaBaseWindow::isResiden, AS)
            .Field("mHideInReplay", &LuaBaseWindow::mHideInReplay, AS)
            .Field("waitObject", &LuaBaseWindow::waitObject, AS);
        TypeInfo::Register<UIWaitWindow, LuaBaseWindow>("Tarvik.Main.Lua.UIWaitWindow")
            .Field("lablePercent", &UIWaitWindow::lablePercent, AS);
        TypeInfo::Register<LuaBehaviour, Engine::MonoBehaviour>("Tarvik.Main.Lua.LuaBehaviour");
        TypeInfo::Register<UIVersionLabel, LuaBehaviour>("Tarvik.Main.Lua.UIVersionLabel")
            .Field("text", &UIVersionLabel::text, AS);
    });
}

namespace {

using namespace Engine::Lua;

// A window argument: a script table (through the bridge) or a host window.
std::shared_ptr<ILuaBaseWindow> WindowArg(const LuaRef& v) {
    // Nil takes this path too and yields a null pointer.
    if (v.IsNil() || v.IsTable()) return BridgeConvert::ToBridge(v, ILuaBaseWindow::kName);
    LuaBaseWindow* w = v.As<LuaBaseWindow*>();
    if (!w) return nullptr;
    // With an empty owner the pointer deletes nothing and does not extend the window's life, so it
    // must not be used after the window is destroyed.
    return std::shared_ptr<ILuaBaseWindow>(std::shared_ptr<void>(), w);  // not owning
}

}  // namespace

void PublishTarvikMain(LuaState& lua) {
    Class<LuaBehaviour>(lua, "Tarvik.Main.Lua.LuaBehaviour")
        .Base<Engine::MonoBehaviour>()
        .Method("GetClassName", &LuaBehaviour::GetClassName)
        .Method("GetBaseName", &LuaBehaviour::GetBaseName);
    // mOpenReason and mOpenTimestamp are not among the registered fields, so they are published by
    // hand.
    Class<LuaBaseWindow>(lua, "Tarvik.Main.Lua.LuaBaseWindow")
        .Base<Tarvik::BaseWindow>()
        .ScriptFields()
        .Field("mOpenReason", &LuaBaseWindow::mOpenReason)
        .Field("mOpenTimestamp", &LuaBaseWindow::mOpenTimestamp)
        .Method("SetOpenReason", &LuaBaseWindow::SetOpenReason)
        .Method("GetOpenReason", &LuaBaseWindow::GetOpenReason)
        .Method("GetScale", &LuaBaseWindow::GetScale)
        .Method("GetClassName", &LuaBaseWindow::GetClassName)
        .Method("GetBaseName", &LuaBaseWindow::GetBaseName)
        .Static("OnDirectOpen", [](LuaRef mgr, LuaRef window) {
            // A nil mgr becomes null, which OnDirectOpen rejects with an error; a nil window is
            // passed on as null.
            LuaBaseWindow::OnDirectOpen(BridgeConvert::ToBridge(mgr, IUIMgrComponentDLC::kName), WindowArg(window));
        });
    // mCor gets a getter and no setter, because the window itself starts and stops that coroutine.
    Class<UIWaitWindow>(lua, "Tarvik.Main.Lua.UIWaitWindow")
        .Base<LuaBaseWindow>()
        .ScriptFields()
        .Field("mPercent", &UIWaitWindow::mPercent)
        .Property("mCor", [](const UIWaitWindow& w) { return w.mCor; });
    // GetClassName comes from the base but uses the virtual BaseTypeName, so it returns
    // "LuaBehaviour" here.
    Class<UIVersionLabel>(lua, "Tarvik.Main.Lua.UIVersionLabel").Base<LuaBehaviour>().ScriptFields();
}

}  // namespace Tarvik::Main::Lua
