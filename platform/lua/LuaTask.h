#pragma once
// Host tasks (Engine::Task<T>) given to scripts: an Engine.Task waitable with keepWaiting,
// IsCompleted, IsFaulted, Error (the failure's message or nil) and Result (raises the failure).
// Scripts write: local t = Host.X.GetAsync() coroutine.yield(t) use(t.Result)
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/Task.h"
#include "platform/lua/LuaBind.h"

namespace Engine::Lua {

class ScriptTask final : public Waitable {
public:
    template <class T>
    explicit ScriptTask(Task<T> task)
        : mCompleted([task] { return task.IsCompleted(); }),
          mError([task] { return task.Exception(); }),
          mPush([task](lua_State* L) {
              if constexpr (std::is_void_v<T>) {
                  task.GetResult();
                  lua_pushnil(L);
              } else {
                  detail::PushValues(L, task.GetResult());
              }
          }) {}

    bool keepWaiting() const override { return !mCompleted(); }
    bool IsCompleted() const { return mCompleted(); }
    bool IsFaulted() const { return mCompleted() && mError() != nullptr; }
    std::optional<std::string> Error() const;
    // Pushes the result; throws the task's exception, or when it has not completed.
    void PushResult(lua_State* L) const { mPush(L); }

private:
    std::function<bool()> mCompleted;
    std::function<std::exception_ptr()> mError;
    std::function<void(lua_State*)> mPush;
};

namespace detail {
struct TaskResult {
    const ScriptTask* task;
};
void RegisterTasks(LuaState& state);
}  // namespace detail

template <>
struct Stack<detail::TaskResult> {
    static void Push(lua_State* L, const detail::TaskResult& r) { r.task->PushResult(L); }
};

template <class T>
struct Stack<Task<T>> {
    static void Push(lua_State* L, Task<T> t) {
        if (!t.IsValid()) {
            lua_pushnil(L);
            return;
        }
        detail::PushValues(L, std::make_shared<ScriptTask>(std::move(t)));
    }
};

}  // namespace Engine::Lua
