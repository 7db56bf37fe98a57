#include "platform/lua/LuaSandbox.h"

#include <fstream>
#include <iterator>
#include <string>

#include "platform/lua/LuaState.h"

namespace Engine::Lua::detail {

namespace {

// Registry keys of the unconfined functions the sandboxed ones call (the registry is not script-visible).
char kIoOpenKey, kIoLinesKey, kGetInfoKey, kStatusKey, kCloseKey;

// ---- text-only loaders ------------------------------------------------------------------------------

constexpr int kReaderSlot = 5;  // keeps the reader's last piece alive while the parser reads it

const char* ReadPiece(lua_State* L, void*, size_t* size) {
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
    lua_replace(L, kReaderSlot);
    return lua_tolstring(L, kReaderSlot, size);
}

// The loaded function (its first upvalue set to the value at envIdx when given), or fail plus the message.
int LoadResult(lua_State* L, int status, int envIdx) {
    if (status != LUA_OK) {
        luaL_pushfail(L);
        lua_insert(L, -2);
        return 2;
    }
    if (envIdx != 0) {
        lua_pushvalue(L, envIdx);
        if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
    }
    return 1;
}

// load(chunk [, chunkname [, mode [, env]]]): the mode is always text.
int Load(lua_State* L) {
    size_t len = 0;
    const char* s = lua_tolstring(L, 1, &len);
    const int envIdx = lua_isnone(L, 4) ? 0 : 4;
    int status;
    if (s) {
        const char* name = luaL_optstring(L, 2, s);
        status = luaL_loadbufferx(L, s, len, name, "t");
    } else {
        const char* name = luaL_optstring(L, 2, "=(load)");
        luaL_checktype(L, 1, LUA_TFUNCTION);
        lua_settop(L, kReaderSlot);
        status = lua_load(L, &ReadPiece, nullptr, name, "t");
    }
    return LoadResult(L, status, envIdx);
}

// The path the gate lets scripts open, or raises/returns the refusal.
bool GatePath(lua_State* L, const char* path, std::string& out) {
    const auto& gate = LuaState::From(L).fileGate();
    std::optional<std::string> resolved;
    if (gate) {
        std::string message;
        try {
            resolved = gate(path);
        } catch (const std::exception& e) {
            message = e.what();
        }
        if (!message.empty()) luaL_error(L, "%s", message.c_str());
    }
    if (!resolved) return false;
    out = std::move(*resolved);
    return true;
}

int Denied(lua_State* L, const char* path) {
    luaL_pushfail(L);
    lua_pushfstring(L, "Access to the path '%s' is denied.", path);
    return 2;
}

// Loads a text file the gate allows; pushes the function or fail plus the message.
int LoadFileText(lua_State* L, const char* path, int envIdx) {
    std::string resolved;
    if (!GatePath(L, path, resolved)) return Denied(L, path);
    std::ifstream in(resolved, std::ios::binary);
    if (!in) {
        luaL_pushfail(L);
        lua_pushfstring(L, "cannot open %s", path);
        return 2;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.starts_with("#")) text.erase(0, text.find('\n') == std::string::npos ? text.size() : text.find('\n'));
    const std::string chunkName = std::string("@") + path;
    return LoadResult(L, luaL_loadbufferx(L, text.data(), text.size(), chunkName.c_str(), "t"), envIdx);
}

// loadfile(name [, mode [, env]]): a named file only (no standard input), text only.
int LoadFile(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    return LoadFileText(L, path, lua_isnone(L, 3) ? 0 : 3);
}

int DoFile(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    lua_settop(L, 1);
    if (LoadFileText(L, path, 0) != 1) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

// ---- pcall/xpcall that let a timed-out script unwind to the host ----------------------------------------

int FinishPCall(lua_State* L, int status, lua_KContext extra) {
    if (status != LUA_OK && status != LUA_YIELD) {
        if (LuaState::From(L).TimedOut()) {
            if (status == LUA_ERRERR) lua_pushstring(L, LuaState::kTimedOut);
            return lua_error(L);
        }
        lua_pushboolean(L, 0);
        lua_pushvalue(L, -2);
        return 2;
    }
    return lua_gettop(L) - static_cast<int>(extra);
}

int PCall(lua_State* L) {
    luaL_checkany(L, 1);
    lua_pushboolean(L, 1);
    lua_insert(L, 1);
    const int status = lua_pcallk(L, lua_gettop(L) - 2, LUA_MULTRET, 0, 0, &FinishPCall);
    return FinishPCall(L, status, 0);
}

// The script's message handler, skipped once the deadline has passed (the hook that raised the time-out cannot
// stop it).
int GuardedHandler(lua_State* L) {
    if (LuaState::From(L).TimedOut()) return 1;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int XPCall(lua_State* L) {
    const int n = lua_gettop(L);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, &GuardedHandler, 1);
    lua_replace(L, 2);
    lua_pushboolean(L, 1);
    lua_pushvalue(L, 1);
    lua_rotate(L, 3, 2);
    const int status = lua_pcallk(L, n - 2, LUA_MULTRET, 2, 2, &FinishPCall);
    return FinishPCall(L, status, 2);
}

// ---- coroutine.resume/wrap that tell the watchdog which thread runs, and pass a time-out on --------------

// Resumes co with narg values from L; the results (or the error object) moved to L. -1 on error.
int ResumeOn(lua_State* L, lua_State* co, int narg) {
    if (!lua_checkstack(co, narg)) {
        lua_pushliteral(L, "too many arguments to resume");
        return -1;
    }
    lua_xmove(L, co, narg);
    int nres = 0;
    int status;
    {
        LuaState::RunningThread running(L, co);
        status = lua_resume(co, L, narg, &nres);
    }
    if (status == LUA_OK || status == LUA_YIELD) {
        if (!lua_checkstack(L, nres + 1)) {
            lua_pop(co, nres);
            lua_pushliteral(L, "too many results to resume");
            return -1;
        }
        lua_xmove(co, L, nres);
        return nres;
    }
    lua_xmove(co, L, 1);
    return -1;
}

// A time-out inside a coroutine ends the resuming thread too.
void PassTimeOut(lua_State* L, bool failed) {
    if (!LuaState::From(L).TimedOut()) return;
    if (!failed) lua_pushstring(L, LuaState::kTimedOut);
    lua_error(L);
}

int CallOriginal(lua_State* L, const void* key, int nresults);

// The call thread, where host calls run, passes for the main thread: scripts on it see the main thread as the
// running one and never get the call thread itself. The main thread named while a host call runs (and the main
// thread runs no script) stands for the call thread.
bool HasFrames(lua_State* t) {
    lua_Debug ar;
    return lua_getstack(t, 0, &ar) != 0;
}

lua_State* Seen(lua_State* L, lua_State* co) {
    LuaState& s = LuaState::From(L);
    if (co == s.L() && !HasFrames(co) && HasFrames(s.CallThread())) return s.CallThread();
    return co;
}

// Replaces the coroutine argument with the thread it stands for.
lua_State* SeenArg(lua_State* L) {
    lua_State* co = lua_tothread(L, 1);
    luaL_argexpected(L, co, 1, "coroutine");
    lua_State* seen = Seen(L, co);
    if (seen != co) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, LuaState::From(L).CallThreadRef());
        lua_replace(L, 1);
    }
    return seen;
}

int Running(lua_State* L) {
    if (L == LuaState::From(L).CallThread()) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
        lua_pushboolean(L, 1);
        return 2;
    }
    lua_pushboolean(L, lua_pushthread(L));
    return 2;
}

int Status(lua_State* L) {
    SeenArg(L);
    return CallOriginal(L, &kStatusKey, 1);
}

int Close(lua_State* L) {
    SeenArg(L);
    return CallOriginal(L, &kCloseKey, LUA_MULTRET);
}

int Yield(lua_State* L) {
    if (L == LuaState::From(L).CallThread()) return luaL_error(L, "attempt to yield from outside a coroutine");
    return lua_yield(L, lua_gettop(L));
}

int Resume(lua_State* L) {
    lua_State* co = SeenArg(L);
    const int r = ResumeOn(L, co, lua_gettop(L) - 1);
    PassTimeOut(L, r < 0);
    if (r < 0) {
        lua_pushboolean(L, 0);
        lua_insert(L, -2);
        return 2;
    }
    lua_pushboolean(L, 1);
    lua_insert(L, -(r + 1));
    return r + 1;
}

int WrapCall(lua_State* L) {
    lua_State* co = lua_tothread(L, lua_upvalueindex(1));
    const int r = ResumeOn(L, co, lua_gettop(L));
    PassTimeOut(L, r < 0);
    if (r >= 0) return r;
    int status = lua_status(co);
    if (status != LUA_OK && status != LUA_YIELD) {
        status = lua_resetthread(co);
        lua_xmove(co, L, 1);
    }
    if (status != LUA_ERRMEM && lua_type(L, -1) == LUA_TSTRING) {
        luaL_where(L, 1);
        lua_insert(L, -2);
        lua_concat(L, 2);
    }
    return lua_error(L);
}

int Wrap(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_State* co = lua_newthread(L);
    lua_pushvalue(L, 1);
    lua_xmove(L, co, 1);
    lua_pushcclosure(L, &WrapCall, 1);
    return 1;
}

// ---- io: open and lines inside the gate's folders --------------------------------------------------------

int CallOriginal(lua_State* L, const void* key, int nresults) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, key);
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, nresults);
    return lua_gettop(L);
}

int IoOpen(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    std::string resolved;
    if (!GatePath(L, path, resolved)) return Denied(L, path);
    lua_pushlstring(L, resolved.data(), resolved.size());
    lua_replace(L, 1);
    return CallOriginal(L, &kIoOpenKey, LUA_MULTRET);
}

int IoLines(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);  // no standard input
    std::string resolved;
    if (!GatePath(L, path, resolved)) return luaL_error(L, "Access to the path '%s' is denied.", path);
    lua_pushlstring(L, resolved.data(), resolved.size());
    lua_replace(L, 1);
    return CallOriginal(L, &kIoLinesKey, LUA_MULTRET);
}

// ---- debug.getinfo without the function itself ('f'), which could hand out host internals ------------

int GetInfo(lua_State* L) {
    const bool threadArg = lua_type(L, 1) == LUA_TTHREAD;
    const int what = threadArg ? 3 : 2;
    // This wrapper is one more frame on the caller's own stack.
    const int level = what - 1;
    if (lua_isinteger(L, level) && (!threadArg || lua_tothread(L, 1) == L)) {
        lua_pushinteger(L, lua_tointeger(L, level) + 1);
        lua_replace(L, level);
    }
    if (lua_gettop(L) < what) lua_settop(L, what);
    std::string options = lua_isnil(L, what) ? "lnSrtu" : luaL_checkstring(L, what);
    std::erase(options, 'f');
    lua_pushlstring(L, options.data(), options.size());
    lua_replace(L, what);
    lua_settop(L, what);
    CallOriginal(L, &kGetInfoKey, 1);
    return 1;
}

// Opens a library without registering it in package.loaded; leaves its table on the stack.
void OpenUnregistered(lua_State* L, lua_CFunction open) {
    lua_pushcfunction(L, open);
    lua_call(L, 0, 1);
}

void CopyFields(lua_State* L, int from, std::initializer_list<const char*> names) {
    for (const char* n : names) {
        lua_getfield(L, from, n);
        lua_setfield(L, -2, n);
    }
}

// Publishes the table on top as global `name` and as package.loaded[name]; pops it.
void SetLibrary(lua_State* L, const char* name) {
    luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
    lua_setglobal(L, name);
}

}  // namespace

void OpenSandboxedLibs(lua_State* L) {
    const luaL_Reg kept[] = {{LUA_GNAME, luaopen_base},        {LUA_LOADLIBNAME, luaopen_package},
                             {LUA_COLIBNAME, luaopen_coroutine}, {LUA_TABLIBNAME, luaopen_table},
                             {LUA_STRLIBNAME, luaopen_string},   {LUA_MATHLIBNAME, luaopen_math},
                             {LUA_UTF8LIBNAME, luaopen_utf8}};
    for (const auto& lib : kept) {
        luaL_requiref(L, lib.name, lib.func, 1);
        lua_pop(L, 1);
    }

    const luaL_Reg base[] = {{"load", &Load}, {"loadfile", &LoadFile}, {"dofile", &DoFile},
                             {"pcall", &PCall}, {"xpcall", &XPCall}, {nullptr, nullptr}};
    lua_pushglobaltable(L);
    luaL_setfuncs(L, base, 0);
    lua_pop(L, 1);
    const luaL_Reg co[] = {{"resume", &Resume}, {"wrap", &Wrap},   {"running", &Running}, {"status", &Status},
                           {"close", &Close},   {"yield", &Yield}, {nullptr, nullptr}};
    lua_getglobal(L, LUA_COLIBNAME);
    lua_getfield(L, -1, "status");
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kStatusKey);
    lua_getfield(L, -1, "close");
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kCloseKey);
    luaL_setfuncs(L, co, 0);
    lua_pop(L, 1);

    // require: preloaded modules and the host's searcher only (no files, no C modules).
    lua_getglobal(L, LUA_LOADLIBNAME);
    lua_pushnil(L);
    lua_setfield(L, -2, "loadlib");
    lua_pushnil(L);
    lua_setfield(L, -2, "searchpath");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "path");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "cpath");
    lua_getfield(L, -1, "searchers");
    for (lua_Integer i = luaL_len(L, -1); i > 1; --i) {
        lua_pushnil(L);
        lua_rawseti(L, -2, i);
    }
    lua_pop(L, 2);

    OpenUnregistered(L, luaopen_io);
    const int io = lua_gettop(L);
    lua_getfield(L, io, "open");
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kIoOpenKey);
    lua_getfield(L, io, "lines");
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kIoLinesKey);
    const luaL_Reg ioFns[] = {{"open", &IoOpen}, {"lines", &IoLines}, {nullptr, nullptr}};
    luaL_newlib(L, ioFns);
    SetLibrary(L, LUA_IOLIBNAME);
    lua_pop(L, 1);

    OpenUnregistered(L, luaopen_os);
    const int os = lua_gettop(L);
    lua_newtable(L);
    CopyFields(L, os, {"time", "clock", "date", "difftime"});
    SetLibrary(L, LUA_OSLIBNAME);
    lua_pop(L, 1);

    OpenUnregistered(L, luaopen_debug);
    const int dbg = lua_gettop(L);
    lua_getfield(L, dbg, "getinfo");
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kGetInfoKey);
    lua_newtable(L);
    CopyFields(L, dbg, {"traceback"});
    lua_pushcfunction(L, &GetInfo);
    lua_setfield(L, -2, "getinfo");
    SetLibrary(L, LUA_DBLIBNAME);
    lua_pop(L, 1);
}

}  // namespace Engine::Lua::detail
