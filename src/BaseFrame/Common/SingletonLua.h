#pragma once
// Scripts reach a published singleton as Host.Tarvik.Singleton_<Name>.Get() and, for SingletonObject
// users, Host.Tarvik.SingletonObject_<Name>.Instance (and .Get()). T's own class must be published.
#include <string>
#include <type_traits>

#include "BaseFrame/Common/SingletonObject.h"
#include "platform/lua/Lua.h"

namespace Tarvik {

template <class T>
void PublishSingletonAccess(Engine::Lua::LuaState& lua, const std::string& name) {
    namespace L = Engine::Lua;
    L::Class<Singleton<T>>(lua, L::GenericName("Tarvik.Singleton", {name})).Static("Get", [] { return Singleton<T>::Get(); });
    if constexpr (std::is_base_of_v<SingletonObject<T>, T>) {
        L::Class<SingletonObject<T>>(lua, L::GenericName("Tarvik.SingletonObject", {name}))
            .Static("Get", [] { return Singleton<T>::Get(); })
            .StaticProperty("Instance", [] { return SingletonObject<T>::Instance(); });
    }
}

}  // namespace Tarvik
