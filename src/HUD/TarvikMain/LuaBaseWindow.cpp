#include "HUD/TarvikMain/LuaBaseWindow.h"

#include "platform/core/GameObject.h"
#include "platform/lua/LuaGlobalMember.h"

namespace Tarvik::Main::Lua {

namespace {
// A service global the scripts must define; its absence reads as the missing member.
template <class I>
std::shared_ptr<I> Service(const char* member) {
    auto s = LuaAcs::GetClass<I>();
    if (!s) throw Engine::Lua::LuaError(std::string("no such function ") + member);
    return s;
}

// The server time as a call result: a number, or the bridge's conversion error.
struct ServerSeconds {
    double value;
};
}  // namespace
}  // namespace Tarvik::Main::Lua

template <>
struct Engine::Lua::Stack<Tarvik::Main::Lua::ServerSeconds> {
    static void Push(lua_State* L, Tarvik::Main::Lua::ServerSeconds v) { lua_pushnumber(L, v.value); }
    static Tarvik::Main::Lua::ServerSeconds Get(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TNUMBER)
            throw Engine::Lua::LuaError(std::string("cannot convert ") + luaL_typename(L, idx) + " to float");
        return {lua_tonumber(L, idx)};
    }
    static int Match(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER ? 2 : 0; }
};

namespace Tarvik::Main::Lua {
namespace {

// The common case of a service call, a table global holding its member function itself, goes straight to the
// function; anything else takes the bridge. Bound to the script environment in use (kept until it goes).
[[gnu::noinline]] bool BindToEnv(Engine::Lua::GlobalMember& member) {
    Engine::Lua::LuaState* env = LuaAcs::Env();
    if (!env) return false;
    member.Bind(*env);
    return true;
}
bool Bind(Engine::Lua::GlobalMember& member) { return member.Bound() || BindToEnv(member); }

[[gnu::noinline]] bool BridgeIsReplay() { return Service<ICmdIOLayerGame>("IsReplay")->IsReplay(); }
[[gnu::noinline]] double BridgeServerTime() { return Service<ITimeUtil>("TimestampServerTime")->TimestampServerTime(); }

bool IsReplay() {
    static Engine::Lua::GlobalMember member("CmdIOLayerGame", "IsReplay");
    if (Bind(member))
        if (std::optional<bool> r = member.Call<bool>()) return *r;
    return BridgeIsReplay();
}

double ServerTime() {
    static Engine::Lua::GlobalMember member("TimeUtil", "TimestampServerTime");
    if (Bind(member))
        if (std::optional<ServerSeconds> r = member.Call<ServerSeconds>()) return r->value;
    return BridgeServerTime();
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
