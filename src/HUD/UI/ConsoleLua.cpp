/*
 * Describes the same console classes to two separate systems. RegisterConsoleTypes fills the
 * TypeInfo registry with fields and handlers looked up by name, while PublishConsole builds the
 * Lua classes on the state it is given. The two lists are independent, so a handler wanted on both
 * sides has to be added to both, and a renamed string breaks whatever refers to it by that name.
 * The registry part runs once per process; the Lua part runs again on each call.
 */
#include "HUD/UI/ConsoleLua.h"

#include <mutex>

#include "HUD/Common/UI/ListsLua.h"
#include "HUD/UI/UITestViewConsoleWindow.h"
#include "platform/core/TypeInfo.h"

using namespace Engine;
using namespace Engine::Lua;

void RegisterConsoleTypes() {
    static std::once_flag once;
    // Repeated calls do nothing after the first one has finished, and a concurrent caller waits
    // for it, so the names are registered a single time.
    std::call_once(once, [] {
        RegisterListsTypes();
        using W = UITestViewConsoleWindow;
        TypeInfo::Register<W, MonoBehaviour>("UITestViewConsoleWindow")
            .Field("cam", &W::cam)
            .Field("logView", &W::logView)
            .Field("stackWindow", &W::stackWindow)
            .Field("goBlock", &W::goBlock)
            .Field("btnCase", &W::btnCase)
            .Field("btnLog", &W::btnLog)
            .Field("btnWarn", &W::btnWarn)
            .Field("btnErr", &W::btnErr)
            .Method("OnLogClick", &W::OnLogClick)
            .Method("OnWarnClick", &W::OnWarnClick)
            .Method("OnErrorClick", &W::OnErrorClick)
            .Method("OnCaseClick", &W::OnCaseClick)
            .Method("OnEditValueChanged", &W::OnEditValueChanged)
            .Method("OnSwitchClick", &W::OnSwitchClick)
            .Method("OnClearClick", &W::OnClearClick);
        TypeInfo::Register<UITestViewConsoleStackWindow, MonoBehaviour>("UITestViewConsoleStackWindow")
            .Field("txt", &UITestViewConsoleStackWindow::txt)
            .Method("Hide", &UITestViewConsoleStackWindow::Hide);
        TypeInfo::Register<UITestViewConsoleItem, ListItemHandle>("UITestViewConsoleItem")
            .Field("txt", &UITestViewConsoleItem::txt)
            .Field("stackWindow", &UITestViewConsoleItem::stackWindow)
            .Method("OnClick", &UITestViewConsoleItem::OnClick);
    });
}

void PublishConsole(LuaState& lua) {
    using W = UITestViewConsoleWindow;
    using Info = W::ConsoleLogInfo;
    // The type is exposed as a plain integer through a getter without a setter, so scripts can
    // compare it but not change it.
    Class<Info>(lua, "ConsoleLogInfo")
        .Field("condition", &Info::condition)
        .Field("stackTrace", &Info::stackTrace)
        .Property("type", [](const Info& i) { return static_cast<int>(i.type); });
    // The writable properties go through the C++ setters, so an assignment from a script recolours
    // buttons and rebuilds the list just as a click does.
    Class<W>(lua, "UITestViewConsoleWindow")
        .Base<MonoBehaviour>()
        .Property("SearchStr", [](const W& w) { return w.SearchStr(); }, [](W& w, const std::string& s) { w.SetSearchStr(s); })
        .Property("CaseSensitive", &W::CaseSensitive, &W::SetCaseSensitive)
        .Property("CurLogType", &W::CurLogType, &W::SetCurLogType)
        .Property("IsLogState", &W::IsLogState)
        .Property("IsWarnState", &W::IsWarnState)
        .Property("IsErrState", &W::IsErrState)
        .Method("OnLogClick", &W::OnLogClick)
        .Method("OnWarnClick", &W::OnWarnClick)
        .Method("OnErrorClick", &W::OnErrorClick)
        .Method("OnCaseClick", &W::OnCaseClick)
        .Method("OnEditValueChanged", &W::OnEditValueChanged)
        .Method("OnSwitchClick", &W::OnSwitchClick)
        .Method("OnClearClick", &W::OnClearClick)
        .Method("OnLog", [](W& w, const std::string& c, const std::string& st, int type) {
            // The cast does not check the number: one that matches no LogType is filed as Log and
            // drawn in black.
            w.OnLog(c, st, static_cast<LogType>(type));
        })
        .Static("EngineLogType2MyLogType", [](int type) { return static_cast<int>(W::EngineLogType2MyLogType(static_cast<LogType>(type))); })
        .Static("GetLogTextColor", [](int type) { return W::GetLogTextColor(static_cast<LogType>(type)); });
    // Show takes a pointer so that a null entry can be ignored here; the C++ method takes a
    // reference and has no such test.
    Class<UITestViewConsoleStackWindow>(lua, "UITestViewConsoleStackWindow")
        .Base<MonoBehaviour>()
        .Method("Show", [](UITestViewConsoleStackWindow& s, Info* i) { if (i) s.Show(*i); })
        .Method("Hide", &UITestViewConsoleStackWindow::Hide);
    // The getter returns a copy of the row's shared_ptr, so the entry it refers to stays alive
    // even if the row is given another one meanwhile.
    Class<UITestViewConsoleItem>(lua, "UITestViewConsoleItem")
        .Base<ListItemHandle>()
        .Method("OnClick", &UITestViewConsoleItem::OnClick)
        .Property("mInfo", [](const UITestViewConsoleItem& i) { return i.mInfo; });
}
