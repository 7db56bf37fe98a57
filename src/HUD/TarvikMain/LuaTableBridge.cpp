/*
 * Turns typed interface calls into lookups in a Lua table, then converts what the script returns.
 * Methods receive the table as first argument, plain members do not, and the appConfig and launch
 * fields are read and written directly. Tables in results become new bridges, so host code can
 * walk from one script object to the next, and ToLua goes the other way for arguments. Text and
 * boolean conversions accept every type, while number and table conversions raise LuaError on a
 * mismatch.
 */
#include "HUD/TarvikMain/LuaTableBridge.h"

namespace Tarvik::Main::Lua {

using Engine::Lua::LuaError;
using Engine::Lua::LuaFunction;
using Engine::Lua::LuaRef;
using Engine::Lua::LuaState;
using Engine::Lua::LuaTable;

namespace BridgeConvert {

// The table's members are not checked here, so a missing function shows up only when it is called.
// Two conversions of one table give two bridges, so comparing bridge pointers does not tell
// whether the tables are the same.
std::shared_ptr<LuaTableBridge> ToBridge(const LuaRef& v, const char* what) {
    if (v.IsNil()) return nullptr;
    if (!v.IsTable()) throw LuaError(std::string("cannot convert ") + v.TypeName() + " to " + what);
    return LuaTableBridge::__Create(LuaTable(v));
}

// Follows Lua truth: only nil and false are false, so 0 and an empty string count as true.
bool ToBool(const LuaRef& v) { return !(v.IsNil() || (v.IsBoolean() && !v.As<bool>())); }

std::string ToText(const LuaRef& v) {
    if (v.IsString() || v.IsNumber()) return v.As<std::string>();
    // A nil or table result reads as empty text, so callers cannot tell it from a real empty
    // string.
    return {};
}

double ToNumber(const LuaRef& v, const char* what) {
    if (!v.IsNumber()) throw LuaError(std::string("cannot convert ") + v.TypeName() + " to " + what);
    return v.As<double>();
}

LuaRef ToLua(lua_State* L, const ILuaObject* o) {
    if (!o) return {};
    // Unwrapping comes first so that a script gets its own table back. The cast must be dynamic
    // because ILuaObject is a virtual base of the bridge.
    if (auto* b = dynamic_cast<const LuaTableBridge*>(o)) return b->Table();
    // Engine::Object is not related to ILuaObject, so this casts sideways to the other base of a
    // host component.
    if (auto* obj = dynamic_cast<const Engine::Object*>(o)) {
        Engine::Lua::detail::PushValues(L, const_cast<Engine::Object*>(obj));
        LuaRef r = LuaRef::FromStack(L, -1);
        // Removes the one value pushed above, leaving the stack at its height on entry.
        lua_pop(L, 1);
        return r;
    }
    return {};
}

}  // namespace BridgeConvert

namespace {

// Steps 1-2 of every member call: the table's field (metatables honoured), which must be a function.
LuaFunction Member(const LuaTable& t, const char* name) {
    LuaRef v = t.Get<LuaRef>(name);
    // Checking before the call lets the error name the missing member.
    if (!v.IsFunction()) throw LuaError(std::string("no such function ") + name);
    return LuaFunction(std::move(v));
}

// A method gets the table first (one protected call); a plain member does not. Stack height is kept by the call layer.
template <class... A>
LuaRef CallMethod(const LuaTable& t, const char* name, A&&... args) {
    return t.CallMethod<LuaRef>(name, std::forward<A>(args)...);
}
template <class... A>
LuaRef CallPlain(const LuaTable& t, const char* name, A&&... args) {
    return Member(t, name).Call<LuaRef>(std::forward<A>(args)...);
}

}  // namespace

std::string LuaTableBridge::GetClassName() { return BridgeConvert::ToText(CallMethod(mTable, "GetClassName")); }
std::string LuaTableBridge::GetBaseName() { return BridgeConvert::ToText(CallMethod(mTable, "GetBaseName")); }

std::shared_ptr<ILuaSingleton> LuaTableBridge::Get(ILuaSingleton* cls) {
    LuaRef arg = BridgeConvert::ToLua(mTable.L(), cls);
    return BridgeConvert::ToBridge(CallPlain(mTable, "Get", arg), "ILuaSingleton");
}

std::shared_ptr<IConfigs> LuaTableBridge::Get() { return BridgeConvert::ToBridge(CallPlain(mTable, "Get"), "IConfigs"); }

std::shared_ptr<IConfigAppMgr> LuaTableBridge::appConfig() {
    return BridgeConvert::ToBridge(mTable.Get<LuaRef>("appConfig"), "IConfigAppMgr");
}
void LuaTableBridge::SetAppConfig(const std::shared_ptr<IConfigAppMgr>& v) {
    mTable.Set("appConfig", BridgeConvert::ToLua(mTable.L(), v.get()));
}
std::shared_ptr<IConfigLaunchMgr> LuaTableBridge::launch() {
    return BridgeConvert::ToBridge(mTable.Get<LuaRef>("launch"), "IConfigLaunchMgr");
}
void LuaTableBridge::SetLaunch(const std::shared_ptr<IConfigLaunchMgr>& v) {
    mTable.Set("launch", BridgeConvert::ToLua(mTable.L(), v.get()));
}

int LuaTableBridge::GetResVersion() {
    // The cast drops any fraction, so 12.9 becomes 12.
    return static_cast<int>(BridgeConvert::ToNumber(CallMethod(mTable, "GetResVersion"), "int"));
}
std::string LuaTableBridge::GetPackageName() { return BridgeConvert::ToText(CallMethod(mTable, "GetPackageName")); }
bool LuaTableBridge::IsReplay() { return BridgeConvert::ToBool(CallPlain(mTable, "IsReplay")); }
double LuaTableBridge::TimestampServerTime() {
    return BridgeConvert::ToNumber(CallPlain(mTable, "TimestampServerTime"), "float");
}
void LuaTableBridge::Log(const LuaRef& msg, int traceLevel) { Member(mTable, "Log").Call(msg, traceLevel); }
bool LuaTableBridge::IsScreenHorizontal() { return BridgeConvert::ToBool(CallPlain(mTable, "IsScreenHorizontal")); }

void LuaTableBridge::PushOn(const std::shared_ptr<ILuaBaseWindow>& o) {
    Member(mTable, "PushOn").Call(BridgeConvert::ToLua(mTable.L(), o.get()));
}

void LuaTableBridge::CoShowWindowAsync(const std::shared_ptr<ILuaBaseWindow>& win,
                                       std::function<void(std::shared_ptr<ILuaBaseWindow>)> cb) {
    // Fetched first, so a missing member raises before a callback is built.
    LuaFunction fn = Member(mTable, "CoShowWindowAsync");
    LuaRef callback;
    if (cb) {
        // The lambda holds its own copy of cb, since the script may call it after this method has
        // returned.
        callback = Engine::Lua::MakeFunction(LuaState::From(mTable.L()), [cb](LuaRef w) {
            cb(BridgeConvert::ToBridge(w, "ILuaBaseWindow"));
        });
    }
    // The table is passed by hand because this is a method, though it was fetched like a plain
    // member.
    fn.Call(mTable, BridgeConvert::ToLua(mTable.L(), win.get()), callback);
}

}  // namespace Tarvik::Main::Lua
