#pragma once
// Script coroutines run as engine routines of the current World (resumed in its routine step).
// What the script yields decides the wait:
//   nil / nothing        -> the next frame
//   a number             -> that many seconds of scaled time
//   an Engine.Coroutine  -> until that routine ends
//   a host Waitable      -> until its keepWaiting() is false (a destroyed engine object ends the wait)
//   a table or object with a `keepWaiting` field or method -> until it reads false
//   anything else        -> the next frame
// An error logs the script's message (with the traceback) and ends only that coroutine; the
// coroutines of a destroyed owner stop. Scripts use Host.StartCoroutine(fn, ...),
// Host.StartCoroutineOn(owner, fn, ...) and Host.StopCoroutine(handle).
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/lua/LuaRef.h"

namespace Engine::Lua {

// Starts fn(args...) at once, up to its first yield. owner may be null (runs until it ends).
// Throws std::logic_error when no World is running.
Coroutine StartScriptCoroutine(LuaState& state, const Object* owner, const LuaFunction& fn, const VarArgs& args = {});

namespace detail {
void RegisterCoroutines(LuaState& state);
}

}  // namespace Engine::Lua
