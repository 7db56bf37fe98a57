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

// The common case of a service call: a table global holding its member function itself. Both are read raw on
// every call (a value that is present reads the same as through metatables), so a reassigned global or member
// counts at once; anything else takes the bridge. The keys are interned once per state and the function found is
// kept while it stays the same, so a call is two raw reads and one call on the state's call thread.
class PlainMember {
public:
    PlainMember(const char* global, const char* member) : mGlobal(global), mMember(member) {}

    // The function, or null when the global needs the bridge (or there is no script environment).
    const Engine::Lua::LuaFunction* Find() {
        // While the keys' state lives it is the environment in use (that one is kept until it goes).
        if (!mGlobalKey.StateAlive() && !Intern()) return nullptr;
        lua_State* L = mGlobalKey.L();
        Engine::Lua::StackGuard guard(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
        lua_rawgeti(L, LUA_REGISTRYINDEX, mGlobalKey.RegistryRef());
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) return nullptr;
        lua_rawgeti(L, LUA_REGISTRYINDEX, mMemberKey.RegistryRef());
        lua_rawget(L, -2);
        if (!lua_isfunction(L, -1)) return nullptr;
        // The kept reference holds the function alive, so its address names it.
        if (const void* p = lua_topointer(L, -1); p != mFunctionPtr) {
            mFunction = Engine::Lua::LuaFunction(Engine::Lua::LuaRef::FromStack(L, -1));
            mFunctionPtr = p;
        }
        return &mFunction;
    }

private:
    bool Intern() {
        Engine::Lua::LuaState* env = LuaAcs::Env();
        if (!env) return false;
        lua_State* L = env->L();
        Engine::Lua::StackGuard guard(L);
        lua_pushstring(L, mGlobal);
        mGlobalKey = Engine::Lua::LuaRef::FromStack(L, -1);
        lua_pushstring(L, mMember);
        mMemberKey = Engine::Lua::LuaRef::FromStack(L, -1);
        mFunction = {};
        mFunctionPtr = nullptr;
        return true;
    }

    const char* mGlobal;
    const char* mMember;
    Engine::Lua::LuaRef mGlobalKey, mMemberKey;
    Engine::Lua::LuaFunction mFunction;
    const void* mFunctionPtr = nullptr;
};

bool IsReplay() {
    static PlainMember member("CmdIOLayerGame", "IsReplay");
    if (const Engine::Lua::LuaFunction* fn = member.Find()) return fn->Call<bool>();
    return Service<ICmdIOLayerGame>("IsReplay")->IsReplay();
}

double ServerTime() {
    static PlainMember member("TimeUtil", "TimestampServerTime");
    if (const Engine::Lua::LuaFunction* fn = member.Find()) return fn->Call<ServerSeconds>().value;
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
