/*
 * Runs Lua functions as engine routines. StartScriptCoroutine makes a Lua thread, loads it with
 * the function and its arguments, and hands Drive to the current RoutineScheduler. Drive resumes
 * the thread, turns the first value it yields into something to await, and repeats until the
 * script returns or fails. Yielded tables and waitable host objects are wrapped in a ScriptWait,
 * which stores an error raised while polling so that Drive can log it once the wait is over.
 */
#include "platform/lua/LuaCoroutines.h"

#include "platform/core/Debug.h"
#include "platform/lua/Lua.h"

namespace Engine::Lua {

namespace {

// Reads `keepWaiting` of the value at 1 (calling it as a method when it is a function).
int PollKeepWaiting(lua_State* L) {
    // The field read can run an __index metamethod or raise, so ScriptWait::keepWaiting calls this
    // function through lua_pcall instead of reading the field directly.
    lua_getfield(L, 1, "keepWaiting");
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
    }
    lua_pushboolean(L, lua_toboolean(L, -1));
    return 1;
}

// What a yielded value waits on, polled by the routine scheduler.
class ScriptWait final : public Waitable {
public:
    ScriptWait(LuaRef value, const detail::Box* box, Waitable* host)
        : mValue(std::move(value)), mBox(box), mHost(host) {}

    // An error ends the wait instead of leaving the scheduler's poll: it is stored in the mutable
    // fields, false is returned, and Drive reads it afterwards.
    bool keepWaiting() const override {
        if (!mError.empty()) return false;
        try {
            // Alive() is tested first so that a destroyed host object ends the wait without mHost
            // being touched.
            if (mHost) return mBox->Alive() && mHost->keepWaiting();
            lua_State* L = mValue.L();
            StackGuard g(L);
            lua_pushcfunction(L, &LuaState::ErrorHandler);
            // The handler's absolute index stays right while the function and its argument are
            // pushed above it.
            const int h = lua_gettop(L);
            lua_pushcfunction(L, &PollKeepWaiting);
            mValue.Push(L);
            LuaState::ScriptEntry entry(L);
            if (lua_pcall(L, 1, 1, h) != LUA_OK) throw LuaState::From(L).PopError(L);
            return lua_toboolean(L, -1);
        } catch (const LuaError& e) {
            mError = e.message();
            mTraceback = e.traceback();
        } catch (const std::exception& e) {
            mError = e.what();
        }
        return false;
    }
    const std::string& error() const { return mError; }
    const std::string& traceback() const { return mTraceback; }

private:
    LuaRef mValue;  // keeps the yielded value alive while waiting
    const detail::Box* mBox;
    Waitable* mHost;
    mutable std::string mError, mTraceback;
};

std::string ErrorText(lua_State* co) {
    // lua_tolstring returns null for other types, which must not reach the std::string
    // constructor. Taking the length keeps embedded zeros.
    if (lua_type(co, -1) == LUA_TSTRING || lua_type(co, -1) == LUA_TNUMBER) {
        size_t len = 0;
        const char* s = lua_tolstring(co, -1, &len);
        return std::string(s, len);
    }
    return std::string("(error object is a ") + luaL_typename(co, -1) + " value)";
}

void LogScriptError(const std::string& message, const std::string& traceback) {
    Debug::LogError(traceback.empty() ? message : message + "\n" + traceback);
}

// The thread reference lives in the routine's frame and keeps the Lua thread from being collected
// between resumes. nargs counts the arguments already on its stack and matters only for the first
// resume; later ones pass 0, so a yield returns nothing to the script.
Routine Drive(LuaRef thread, int nargs) {
    for (;;) {
        // The Lua state may have closed during the last wait, so this is checked on each pass
        // before thread.L() is used.
        if (!thread.StateAlive()) co_return;
        lua_State* L = thread.L();
        thread.Push(L);
        lua_State* co = lua_tothread(L, -1);
        lua_pop(L, 1);

        int nres = 0;
        int status;
        {
            LuaState::ScriptEntry entry(co);
            status = lua_resume(co, nullptr, nargs, &nres);
        }
        nargs = 0;
        if (status == LUA_OK) co_return;
        if (status != LUA_YIELD) {
            std::string message = ErrorText(co);
            // A failed lua_resume leaves the thread's stack unwound no further, so the traceback
            // can still be read from co; the text is built on L.
            luaL_traceback(L, co, nullptr, 0);
            std::string tb = lua_tostring(L, -1);
            lua_pop(L, 1);
            LogScriptError(message, tb);
            co_return;
        }

        // Only the first yielded value counts: with 2 results and a top of 2, v is 1. With no
        // results the type is taken as nil and the slot is not read.
        const int v = lua_gettop(co) - nres + 1;
        const int type = nres > 0 ? lua_type(co, v) : LUA_TNIL;
        if (type == LUA_TNUMBER) {
            const float seconds = static_cast<float>(lua_tonumber(co, v));
            lua_settop(co, 0);
            co_await WaitForSeconds{seconds};
            continue;
        }
        std::shared_ptr<ScriptWait> wait;
        Coroutine routine;
        if (type == LUA_TUSERDATA || type == LUA_TTABLE) {
            detail::Box* box = detail::ToBox(co, v);
            detail::ClassRegistry& reg = detail::ClassRegistry::Of(co);
            if (box && box->cls == reg.Find(typeid(Coroutine))) {
                routine = *static_cast<Coroutine*>(box->Ptr());
            } else if (box && box->cls->asWaitable) {
                wait = std::make_shared<ScriptWait>(LuaRef::FromStack(co, v), box,
                                                    box->Alive() ? box->cls->asWaitable(box->Ptr()) : nullptr);
                // Without a host pointer ScriptWait would poll a keepWaiting field, so a dead box
                // drops the wait and the script resumes on the next frame.
                if (!box->Alive()) wait.reset();
            } else {
                wait = std::make_shared<ScriptWait>(LuaRef::FromStack(co, v), nullptr, nullptr);
            }
        }
        // The yielded value is now held by routine or wait, so the stack can be emptied for the
        // next resume.
        lua_settop(co, 0);
        if (routine) {
            try {
                co_await routine;
            } catch (...) {
                // The routine's own failure is logged by the scheduler; the script goes on.
            }
        } else if (wait) {
            co_await std::static_pointer_cast<Waitable>(wait);
            if (!wait->error().empty()) {
                LogScriptError(wait->error(), wait->traceback());
                co_return;
            }
        } else {
            co_await NextFrame{};
        }
    }
}

}  // namespace

Coroutine StartScriptCoroutine(LuaState& state, const Object* owner, const LuaFunction& fn, const VarArgs& args) {
    RoutineScheduler* sched = RoutineScheduler::Current();
    if (!sched) throw std::logic_error("script coroutine started without a running world");
    if (!fn.IsFunction()) throw std::invalid_argument("StartCoroutine needs a function");
    lua_State* L = state.L();
    StackGuard g(L);
    // The reference below anchors the new thread, because the stack guard drops the stack's own
    // copy on return.
    lua_State* co = lua_newthread(L);
    LuaRef thread = LuaRef::FromStack(L, -1);
    luaL_checkstack(co, static_cast<int>(args.size()) + LUA_MINSTACK, "too many arguments");
    // lua_resume expects the function below its arguments, and the count given to Drive leaves the
    // function out.
    fn.Push(co);
    for (auto& a : args.values) a.Push(co);
    return Coroutine(sched->Start(Drive(std::move(thread), static_cast<int>(args.size())), owner));
}

// Pushing a Routine starts it without an owner, and the script receives a Coroutine handle that it
// can yield on or stop.
void Stack<Routine>::Push(lua_State* L, Routine&& r) {
    RoutineScheduler* sched = RoutineScheduler::Current();
    if (!sched) throw std::logic_error("routine used without a running world");
    detail::PushValues(L, Coroutine(sched->Start(std::move(r), nullptr)));
}

namespace detail {

void RegisterCoroutines(LuaState& state) {
    Class<Coroutine>(state, "Engine.Coroutine")
        .Property("IsRunning", &Coroutine::IsRunning)
        .Property("IsDone", &Coroutine::IsDone);
    Publish(state, "StartCoroutine", [](lua_State* L, const LuaFunction& fn, VarArgs args) {
        return StartScriptCoroutine(LuaState::From(L), nullptr, fn, args);
    });
    Publish(state, "StartCoroutineOn", [](lua_State* L, Object* owner, const LuaFunction& fn, VarArgs args) {
        if (!owner) throw std::invalid_argument("StartCoroutineOn: owner is null or destroyed");
        return StartScriptCoroutine(LuaState::From(L), owner, fn, args);
    });
    Publish(state, "StopCoroutine", [](const Coroutine& c) {
        if (RoutineScheduler* sched = RoutineScheduler::Current()) sched->Stop(c.State());
    });
}

}  // namespace detail
}  // namespace Engine::Lua
