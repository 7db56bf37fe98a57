/*
 * Adds to the window fixture what window scripts need before they load: the main types, two
 * publishers and an empty reloader cache. The reloader's cache and open flag are static and
 * outlive a test, so they are reset around each one. SetUp does not run DefineServices. A test
 * calls it before running scripts that consult those services, and also before Calls, which reads
 * the `calls` table it creates.
 */
#pragma once
// The window fixture with the mirrored windows and the reloader published, and the script services they consult.
#include "HUD/EasyLua/Src/LuaReloader.h"
#include "HUD/TarvikMain/TarvikMainTypes.h"
#include "HUD/Window/WindowFixture.h"

class ScriptWindowsFixture : public WinTest::WindowFixture {
public:
    void SetUp() override {
        WindowFixture::SetUp();
        Tarvik::Main::Lua::RegisterTarvikMainTypes();
        EasyLua::EasyLuaGlobal::AddPublisher(Tarvik::Main::Lua::PublishTarvikMain);
        EasyLua::EasyLuaGlobal::AddPublisher(Tarvik::PublishLuaReloader);
        Tarvik::LuaReloader::ResetCache();
    }
    void TearDown() override {
        Tarvik::LuaReloader::ResetCache();
        Tarvik::LuaReloader::IsOpenLuaReloader = false;
        WindowFixture::TearDown();
    }
    // Services as the scripts define them; each call is counted in `calls`.
    void DefineServices() {
        Run(R"(
calls = {}
local function count(n) calls[n] = (calls[n] or 0) + 1 end
CmdIOLayerGame = { replaying = false }
function CmdIOLayerGame.IsReplay() count('IsReplay') return CmdIOLayerGame.replaying end
TimeUtil = { now = 1766707200.75 }
function TimeUtil.TimestampServerTime() count('TimestampServerTime') return TimeUtil.now end
Util = { horizontal = true, logs = {} }
function Util.Log(msg, level) table.insert(Util.logs, tostring(msg) .. '@' .. tostring(level)) end
function Util.IsScreenHorizontal() return Util.horizontal end
Configs = { appConfig = { GetResVersion = function(self) return 3 end },
            launch = { GetPackageName = function(self) return 'Default' end } }
function Configs.Get() return Configs end
)");
    }
    // A name that was not called has no entry, so `or 0` turns nil into 0. Just IsReplay and
    // TimestampServerTime count themselves; Util.Log leaves "msg@level" lines in Util.logs
    // instead.
    int Calls(const std::string& name) { return Lua().Eval<int>("return calls['" + name + "'] or 0", "test"); }
};
