#pragma once
// Access from host code to the script environment and to script-implemented services.
#include <memory>
#include <string>
#include <type_traits>

#include "HUD/TarvikMain/LuaTableBridge.h"
#include "platform/lua/Lua.h"

namespace Tarvik::Main::Lua {

class LuaAcs {
public:
    static constexpr const char* NewClassFuncName = "NewClass";

    // The script host's environment (taken on first use); null before the host exists.
    static Engine::Lua::LuaState* Env();
    static Engine::Lua::LuaTable G();

    // A global converted to T: an interface T (std::shared_ptr<I>) gets a new bridge over a table, none for nil.
    template <class T>
    static T GetGlobal(const std::string& name) {
        Engine::Lua::LuaState* env = RequireEnv();
        if constexpr (IsInterfacePtr<T>::value) {
            using I = typename IsInterfacePtr<T>::Interface;
            auto bridge = BridgeConvert::ToBridge(env->GetGlobal<Engine::Lua::LuaRef>(name), I::kName);
            return std::static_pointer_cast<I>(bridge);
        } else {
            return env->GetGlobal<T>(name);
        }
    }
    // The global named after interface I without its leading "I".
    template <class I>
    static std::shared_ptr<I> GetClass() {
        return GetGlobal<std::shared_ptr<I>>(ClassNameOf(I::kName));
    }
    template <class I>
    static std::shared_ptr<I> NewClass() {
        auto fn = RequireEnv()->GetGlobal<Engine::Lua::LuaFunction>(NewClassFuncName);
        return std::static_pointer_cast<I>(BridgeConvert::ToBridge(fn.Call<Engine::Lua::LuaRef>(), I::kName));
    }
    template <class I, class P>
    static std::shared_ptr<I> NewClass(P&& arg) {
        auto fn = RequireEnv()->GetGlobal<Engine::Lua::LuaFunction>(NewClassFuncName);
        return std::static_pointer_cast<I>(
            BridgeConvert::ToBridge(fn.Call<Engine::Lua::LuaRef>(std::forward<P>(arg)), I::kName));
    }

    // The simple name of the immediate base of the object's class ("" when it has none).
    static std::string GetClassName(const ILuaObject* o);
    static std::string GetBaseName(const ILuaObject* o) { return GetClassName(o); }
    // "ICmdIOLayerGame" -> "CmdIOLayerGame"; other names unchanged.
    static std::string ClassNameOf(const std::string& typeName, bool isInterface = true);

private:
    template <class T> struct IsInterfacePtr : std::false_type {};
    template <class I> struct IsInterfacePtr<std::shared_ptr<I>> : std::is_base_of<ILuaObject, I> {
        using Interface = I;
    };
    static Engine::Lua::LuaState* RequireEnv();
};

// Host classes declare the simple name of their immediate base for GetClassName / GetBaseName.
class HasBaseName {
public:
    virtual ~HasBaseName() = default;
    virtual const char* BaseTypeName() const = 0;
};

}  // namespace Tarvik::Main::Lua
