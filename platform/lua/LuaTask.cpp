/*
 * Binds ScriptTask to Lua as Engine.Task and reads a failed task's message out of its stored
 * exception.
 */
#include "platform/lua/LuaTask.h"

namespace Engine::Lua {

std::optional<std::string> ScriptTask::Error() const {
    // Null while the task runs and after success, so a script sees nil in both cases and needs
    // IsCompleted to tell them apart.
    std::exception_ptr e = mCompleted() ? mError() : nullptr;
    if (!e) return std::nullopt;
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return std::string(ex.what());
    } catch (...) {
        return std::string("unknown error");
    }
}

namespace detail {
void RegisterTasks(LuaState& state) {
    Class<ScriptTask>(state, "Engine.Task")
        .Property("keepWaiting", &ScriptTask::keepWaiting)
        .Property("IsCompleted", &ScriptTask::IsCompleted)
        .Property("IsFaulted", &ScriptTask::IsFaulted)
        .Property("Error", &ScriptTask::Error)
        .Property("Result", [](const ScriptTask& t) { return TaskResult{&t}; });
}
}  // namespace detail

}  // namespace Engine::Lua
