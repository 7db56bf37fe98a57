#pragma once
// One bridge over a script table for every interface: each member reads the table's field of its name
// and calls it, with the table first for methods and without it for plain members.
#include <memory>
#include <string>

#include "HUD/TarvikMain/LuaInterfaces.h"
#include "platform/lua/Lua.h"

namespace Tarvik::Main::Lua {

class LuaTableBridge final : public IConfigs, public IConfigAppMgr, public IConfigLaunchMgr, public ILuaBaseWindow,
                             public ICmdIOLayerGame, public ITimeUtil, public IUtil, public IPopUpMgr,
                             public IUIMgrComponentDLC {
public:
    explicit LuaTableBridge(Engine::Lua::LuaTable table) : mTable(std::move(table)) {}
    static std::shared_ptr<LuaTableBridge> __Create(Engine::Lua::LuaTable table) {
        return std::make_shared<LuaTableBridge>(std::move(table));
    }
    const Engine::Lua::LuaTable& Table() const { return mTable; }

    std::string GetClassName() override;
    std::string GetBaseName() override;
    std::shared_ptr<ILuaSingleton> Get(ILuaSingleton* cls) override;
    std::shared_ptr<IConfigs> Get() override;
    std::shared_ptr<IConfigAppMgr> appConfig() override;
    void SetAppConfig(const std::shared_ptr<IConfigAppMgr>& v) override;
    std::shared_ptr<IConfigLaunchMgr> launch() override;
    void SetLaunch(const std::shared_ptr<IConfigLaunchMgr>& v) override;
    int GetResVersion() override;
    std::string GetPackageName() override;
    bool IsReplay() override;
    double TimestampServerTime() override;
    void Log(const Engine::Lua::LuaRef& msg, int traceLevel) override;
    bool IsScreenHorizontal() override;
    void PushOn(const std::shared_ptr<ILuaBaseWindow>& o) override;
    void CoShowWindowAsync(const std::shared_ptr<ILuaBaseWindow>& win,
                           std::function<void(std::shared_ptr<ILuaBaseWindow>)> cb) override;

private:
    Engine::Lua::LuaTable mTable;
};

// Result conversions shared by the bridge and LuaAcs.
namespace BridgeConvert {
// A table becomes a new bridge, nil none; any other value fails.
std::shared_ptr<LuaTableBridge> ToBridge(const Engine::Lua::LuaRef& v, const char* what);
bool ToBool(const Engine::Lua::LuaRef& v);
std::string ToText(const Engine::Lua::LuaRef& v);
double ToNumber(const Engine::Lua::LuaRef& v, const char* what);
// Back to Lua: a bridge gives its table, a host object itself.
Engine::Lua::LuaRef ToLua(lua_State* L, const ILuaObject* o);
}  // namespace BridgeConvert

}  // namespace Tarvik::Main::Lua
