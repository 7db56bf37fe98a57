#pragma once
// Script access to a host event: obj:eventName("+", fn) subscribes fn, obj:eventName("-", fn) removes it.
// A script error in a handler is logged and does not stop the other handlers.
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/core/Debug.h"
#include "platform/core/Event.h"
#include "platform/lua/Lua.h"

namespace Tarvik {

namespace detail {
// Handler ids by (owner instance id, event, script function); instance ids are never reused.
using LuaEventKey = std::tuple<int, const void*, long long>;
inline std::map<LuaEventKey, std::vector<int>>& LuaEventHandlers() {
    static std::map<LuaEventKey, std::vector<int>> m;
    return m;
}
}  // namespace detail

// T is an engine object (its instance id tells owners apart).
template <class T, class... Args>
auto LuaEventAccess(Engine::Event<Args...> T::*member) {
    return [member](T& self, const std::string& op, Engine::Lua::LuaFunction fn) {
        auto& ev = self.*member;
        const detail::LuaEventKey key{self.GetInstanceID(), static_cast<const void*>(&ev), fn.Id()};
        auto& ids = detail::LuaEventHandlers()[key];
        if (op == "+") {
            ids.push_back(ev.Add([fn](Args... args) {
                try {
                    fn.Call(args...);
                } catch (const std::exception& e) {
                    Engine::Debug::LogException(e);
                }
            }));
        } else if (op == "-") {
            if (!ids.empty()) {
                ev.Remove(ids.back());
                ids.pop_back();
            }
            if (ids.empty()) detail::LuaEventHandlers().erase(key);
        } else {
            throw std::invalid_argument("event operation must be \"+\" or \"-\", got \"" + op + "\"");
        }
    };
}

}  // namespace Tarvik
