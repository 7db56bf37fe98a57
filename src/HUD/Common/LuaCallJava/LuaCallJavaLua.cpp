/*
 * Publishes the shell receivers and the static Java calls as script classes. For a Java call, the
 * script passes class, method, signature and an argument table; ReadArgs turns the table into
 * plain values, and NativeBridge converts those by the signature's letters. Wrappers built by
 * Caller and CharCaller join the two steps.
 */
#include "HUD/Common/LuaCallJava/LuaCallJavaLua.h"

#include "BaseFrame/Common/SingletonLua.h"
#include "HUD/Common/LuaCallJava/JavaReceiveMgr.h"
#include "HUD/Common/LuaCallJava/NativeBridge.h"
#include "HUD/Common/LuaCallJava/ObjectCReceiveMgr.h"

namespace Tarvik {
namespace {

namespace L = Engine::Lua;
using NB = NativeBridge;

// The script's argument table as values, index 1 first (nil table: no arguments).
NB::LuaArgs ReadArgs(const L::LuaTable& t) {
    // No table differs from an empty one: without a table the signature is not read at all, while
    // an empty table makes each declared argument nil.
    if (t.IsNil()) return std::nullopt;
    std::vector<NB::LuaValue> out;
    const size_t n = t.Length();
    for (size_t i = 1; i <= n; ++i) {
        L::LuaRef v = t.Get<L::LuaRef>(static_cast<long long>(i));
        // Integers are tested before numbers in general, so 7 stays a long long and only values
        // such as 1.5 become double. A nil, or a kind not listed such as a nested table, becomes
        // monostate and keeps its place, so later arguments do not shift. For example {true, 7,
        // 1.5, "x"} gives bool, long long, double, string.
        if (v.IsBoolean()) out.emplace_back(v.As<bool>());
        else if (v.IsInteger()) out.emplace_back(v.As<long long>());
        else if (v.IsNumber()) out.emplace_back(v.As<double>());
        else if (v.IsString()) out.emplace_back(v.As<std::string>());
        else out.emplace_back(std::monostate{});
    }
    return out;
}

// Builds the script-side wrapper for one typed call. R is deduced from the function pointer, so
// the same template serves the void, text, boolean and numeric variants.
template <class R>
auto Caller(R (*fn)(NB::Sig, NB::Sig, NB::Sig, const NB::LuaArgs&)) {
    return [fn](const std::string& c, const std::string& m, const std::string& s, L::LuaTable args) {
        return fn(c, m, s, ReadArgs(args));
    };
}

// Java chars reach scripts as numbers (UTF-16 code units).
auto CharCaller() {
    // Kept apart from Caller because the char16_t result has to be cast: a Java 'A' arrives in the
    // script as 65.
    return [](const std::string& c, const std::string& m, const std::string& s, L::LuaTable args) {
        return static_cast<int>(NB::CallStaticCharMethod(c, m, s, ReadArgs(args)));
    };
}

}  // namespace

void PublishLuaCallJava(L::LuaState& lua) {
    // The shared receiver class is published before the two platform classes that name it as their
    // base.
    L::Class<ReceiveLuaBehaviour>(lua, "Tarvik.ReceiveLuaBehaviour")
        .Base<Engine::MonoBehaviour>()
        .Method("AddLuaClass", &ReceiveLuaBehaviour::AddLuaClass)
        .Method("CallLuaFun", &ReceiveLuaBehaviour::CallLuaFun);
    L::Class<JavaReciveLuaMgr>(lua, "Tarvik.JavaReciveLuaMgr").Base<ReceiveLuaBehaviour>();
    L::Class<ObjectCReceiveLuaMgr>(lua, "Tarvik.ObjectCReceiveLuaMgr").Base<ReceiveLuaBehaviour>();
    L::Class<JavaReceiveMgr>(lua, "Tarvik.JavaReceiveMgr")
        .Base<Engine::MonoBehaviour>()
        .Method("AddLuaClass", &JavaReceiveMgr::AddLuaClass)
        .Method("ReceiveJava", &JavaReceiveMgr::ReceiveJava)
        .Field("tab", &JavaReceiveMgr::tab);
    L::Class<ObjectCReceiveMgr>(lua, "Tarvik.ObjectCReceiveMgr")
        .Base<Engine::MonoBehaviour>()
        .Method("AddLuaClass", &ObjectCReceiveMgr::AddLuaClass)
        .Method("ReceiveObjectC", &ObjectCReceiveMgr::ReceiveObjectC)
        .Field("tab", &ObjectCReceiveMgr::tab);
    // Gives scripts access to each receiver's singleton instance, in addition to the classes
    // published above.
    PublishSingletonAccess<JavaReceiveMgr>(lua, "JavaReceiveMgr");
    PublishSingletonAccess<ObjectCReceiveMgr>(lua, "ObjectCReceiveMgr");

    // The last entry, "CSharpCallStaticCharMethod", takes a text in place of the argument table,
    // so it skips ReadArgs and has its own lambda with the same cast to int.
    L::Class<NB>(lua, "Tarvik.NativeBridge")
        .Static("CallStaticVoidMethod", Caller(&NB::CallStaticVoidMethod))
        .Static("CallStaticStringMethod", Caller(&NB::CallStaticStringMethod))
        .Static("CallStaticBooleanMethod", Caller(&NB::CallStaticBooleanMethod))
        .Static("CallStaticByteMethod", Caller(&NB::CallStaticByteMethod))
        .Static("CallStaticCharMethod", CharCaller())
        .Static("CallStaticShortMethod", Caller(&NB::CallStaticShortMethod))
        .Static("CallStaticIntMethod", Caller(&NB::CallStaticIntMethod))
        .Static("CallStaticLongMethod", Caller(&NB::CallStaticLongMethod))
        .Static("CallStaticFloatMethod", Caller(&NB::CallStaticFloatMethod))
        .Static("CallStaticDoubleMethod", Caller(&NB::CallStaticDoubleMethod))
        .Static("CSharpCallStaticCharMethod",
                [](const std::string& c, const std::string& m, const std::string& s, const std::string& a) {
                    return static_cast<int>(NB::CSharpCallStaticCharMethod(c, m, s, a));
                });
}

}  // namespace Tarvik
