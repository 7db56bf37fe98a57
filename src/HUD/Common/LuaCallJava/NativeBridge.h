#pragma once
// Static Java calls for scripts. The signature holds one letter per argument between parentheses and the
// return letter last, e.g. "(AI)V": A string, B byte, C char, D double, F float, I int, J long, S short,
// Z boolean. Off-device there is no Java and every call fails with a Java error.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/shell/AndroidJava.h"

namespace Tarvik {

class NativeBridge {
public:
    // An element of the script's argument table (index 1 first); nil is monostate.
    using LuaValue = std::variant<std::monostate, bool, long long, double, std::string>;
    using LuaArgs = std::optional<std::vector<LuaValue>>;
    using Sig = const std::string&;

    static void CallStaticVoidMethod(Sig className, Sig methodName, Sig methodSignature, const LuaArgs& luaArgs);
    static std::optional<std::string> CallStaticStringMethod(Sig className, Sig methodName, Sig methodSignature,
                                                             const LuaArgs& luaArgs);
    static bool CallStaticBooleanMethod(Sig className, Sig methodName, Sig methodSignature, const LuaArgs& luaArgs);
    static int8_t CallStaticByteMethod(Sig className, Sig methodName, Sig methodSignature, const LuaArgs& luaArgs);
    static char16_t CallStaticCharMethod(Sig className, Sig methodName, Sig methodSignature, const LuaArgs& luaArgs);
    static int16_t CallStaticShortMethod(Sig className, Sig methodName, Sig methodSignature, const LuaArgs& luaArgs);
    static int32_t CallStaticIntMethod(Sig className, Sig methodName, Sig methodSignature, const LuaArgs& luaArgs);
    static int64_t CallStaticLongMethod(Sig className, Sig methodName, Sig methodSignature, const LuaArgs& luaArgs);
    static float CallStaticFloatMethod(Sig className, Sig methodName, Sig methodSignature, const LuaArgs& luaArgs);
    static double CallStaticDoubleMethod(Sig className, Sig methodName, Sig methodSignature, const LuaArgs& luaArgs);
    // Calls with the one text argument `args` (the signature is not read).
    static char16_t CSharpCallStaticCharMethod(Sig className, Sig methodName, Sig methodSignature, const std::string& args);

    // Throws std::invalid_argument "Error methodSignature: <sig>" for an unknown letter, and for a table element
    // of the wrong kind.
    static std::vector<Engine::Android::JavaValue> ConvertLuaArgs(Sig methodSignature, const LuaArgs& luaArgs);

private:
    static Engine::Android::JavaValue Call(Sig className, Sig methodName, const std::vector<Engine::Android::JavaValue>& args,
                                           Engine::Android::JavaType type);
};

}  // namespace Tarvik
