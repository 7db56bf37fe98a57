#include "HUD/TarvikMain/LuaBaseWindow.h"

#include "platform/core/GameObject.h"

namespace Tarvik::Main::Lua {

namespace {
// A service global the scripts must define; its absence reads as the missing member.
template <class I>
std::shared_ptr<I> Service(const char* member) {
    auto s = LuaAcs::GetClass<I>();
    if (!s) throw Engine::Lua::LuaError(std::string("no such function ") + member);
    return s;
}

// The common case of a show without a bridge object: a plain table global whose member is a function, called in
// protection with its one result left on the stack. False (nothing called) when the global needs the bridge.
bool PushPlainCall(lua_State* L, const char* global, const char* member) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushstring(L, global);
    lua_rawget(L, -2);
    if (!lua_istable(L, -1) || lua_getmetatable(L, -1)) return false;
    lua_pushstring(L, member);
    lua_rawget(L, -2);
    if (!lua_isfunction(L, -1)) return false;
    Engine::Lua::LuaState::PCall(L, 0, 1);
    return true;
}

bool IsReplay() {
    if (Engine::Lua::LuaState* env = LuaAcs::Env()) {
        Engine::Lua::StackGuard guard(env->L());
        if (PushPlainCall(env->L(), "CmdIOLayerGame", "IsReplay")) return lua_toboolean(env->L(), -1) != 0;
    }
    return Service<ICmdIOLayerGame>("IsReplay")->IsReplay();
}

double ServerTime() {
    if (Engine::Lua::LuaState* env = LuaAcs::Env()) {
        lua_State* L = env->L();
        Engine::Lua::StackGuard guard(L);
        if (PushPlainCall(L, "TimeUtil", "TimestampServerTime")) {
            if (lua_type(L, -1) != LUA_TNUMBER)
                throw Engine::Lua::LuaError(std::string("cannot convert ") + luaL_typename(L, -1) + " to float");
            return lua_tonumber(L, -1);
        }
    }
    return Service<ITimeUtil>("TimestampServerTime")->TimestampServerTime();
}
}  // namespace

bool LuaBaseWindow::GetShowPrecondition() const {
    if (mShowDepth > 0 && mShowAllowed) return *mShowAllowed;
    const bool allowed = !IsReplay();
    if (mShowDepth > 0) mShowAllowed = allowed;
    return allowed;
}

void LuaBaseWindow::Show() {
    Engine::Ref<BaseWindow> self(this);
    if (mShowDepth++ == 0) mShowAllowed.reset();
    // Also when the show raises; nothing is touched once the show has destroyed the window.
    struct Done {
        Engine::Ref<BaseWindow>& self;
        LuaBaseWindow* w;
        ~Done() {
            if (self && --w->mShowDepth == 0) w->mShowAllowed.reset();
        }
    } done{self, this};
    BaseWindow::Show();
}

void LuaBaseWindow::BeforeShow() {
    BaseWindow::BeforeShow();
    if (GetShowPrecondition()) return;
    auto util = Service<IUtil>("Log");
    Engine::Lua::LuaState* env = LuaAcs::Env();
    util->Log(Engine::Lua::MakeRef(*env, std::string(kRefusedLog) + gameObject()->name()), kRefusedTraceLevel);
}

void LuaBaseWindow::OnShow() {
    Engine::Ref<BaseWindow> self(this);
    BaseWindow::OnShow();
    if (!self) return;
    mOpenTimestamp = ServerTime();
}

void LuaBaseWindow::OnHide() {
    mOpenReason = 0;
    BaseWindow::OnHide();
}

Engine::Vector3 LuaBaseWindow::GetScale() const {
    const float s = Service<IUtil>("IsScreenHorizontal")->IsScreenHorizontal() ? 1.f : 0.7f;
    return {s, s, s};
}

void LuaBaseWindow::OnDirectOpen(const std::shared_ptr<IUIMgrComponentDLC>& mgr, const std::shared_ptr<ILuaBaseWindow>& window) {
    if (!mgr) throw Engine::Lua::LuaError("no such function CoShowWindowAsync");
    mgr->CoShowWindowAsync(window, {});
}

}  // namespace Tarvik::Main::Lua
