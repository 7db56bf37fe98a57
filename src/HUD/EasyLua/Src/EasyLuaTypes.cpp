/*
 * Describes the same host types to two separate systems. RegisterEasyLuaTypes fills the
 * process-wide TypeInfo registry once, while PublishEasyLua binds classes into the given Lua state
 * and has no such guard, so it has to run for each state that needs them. The two lists differ on
 * purpose of use: a member added to one does not appear in the other.
 */
#include "HUD/EasyLua/Src/EasyLuaTypes.h"

#include <mutex>

#include "HUD/EasyLua/Src/EasyBehaviour.h"
#include "HUD/EasyLua/Src/EasyLuaGlobal.h"
#include "HUD/EasyLua/Src/EasyLuaParam.h"
#include "platform/assets/Asset.h"
#include "platform/core/TypeInfo.h"

namespace EasyLua {

using namespace Engine::Lua;

void RegisterEasyLuaTypes() {
    // Concurrent callers wait until the first has finished. If the registration throws, the flag
    // stays unset and a later call tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        Engine::RegisterAssetTypes();
        // These numbers are written out by hand and must match the enumerators in EasyLuaParam.h;
        // a new kind has to be added there, here and in PublishEasyLua.
        Engine::TypeInfo::RegisterEnum<EasyLuaParamType>(
            "EasyLua.EasyLuaParamType",
            {{"None", 0}, {"Int", 1}, {"Float", 2}, {"Boolean", 3}, {"Array", 4}, {"String", 5}, {"Enum", 6},
             {"Ref", 7}, {"EngineObject", 8}});
        // The parameter's nested array and engine object are described here, but valObj is left
        // out: it refers to a value inside a Lua state.
        Engine::TypeInfo::Register<EasyLuaParam>("EasyLua.EasyLuaParam")
            .Field("name", &EasyLuaParam::name)
            .Field("intVal", &EasyLuaParam::intVal)
            .Field("floatVal", &EasyLuaParam::floatVal)
            .Field("boolVal", &EasyLuaParam::boolVal)
            .Field("stringVal", &EasyLuaParam::stringVal)
            .Field("enumVal", &EasyLuaParam::enumVal)
            .Field("engineObj", &EasyLuaParam::engineObj)
            .Field("arrObj", &EasyLuaParam::arrObj)
            .Field("mType", &EasyLuaParam::mType)
            .Field("arryFold", &EasyLuaParam::arryFold)
            .Field("mTypeName", &EasyLuaParam::mTypeName);
        Engine::TypeInfo::Register<EasyBehaviour, Engine::MonoBehaviour>("EasyLua.EasyBehaviour")
            .Field("mLuaCode", &EasyBehaviour::mLuaCode)
            .Field("mLuaParams", &EasyBehaviour::mLuaParams);
        Engine::TypeInfo::Register<EasyLuaGlobal, Engine::MonoBehaviour>("EasyLua.EasyLuaGlobal");
    });
}

// Names given here are what scripts look up, so renaming one breaks the scripts that use it even
// though the C++ still builds.
void PublishEasyLua(LuaState& lua) {
    Class<Engine::TextAsset>(lua, "Engine.TextAsset")
        .Base<Engine::Object>()
        .Property("text", [](const Engine::TextAsset& t) { return std::string(t.text()); })
        .Property("bytes", [](const Engine::TextAsset& t) { return t.bytes(); });
    // Values come from the enumerators themselves, so a renumbered enum stays correct here, unlike
    // in the TypeInfo table above.
    Enum<EasyLuaParamType>(lua, "EasyLua.EasyLuaParamType")
        .Value("None", EasyLuaParamType::None).Value("Int", EasyLuaParamType::Int)
        .Value("Float", EasyLuaParamType::Float).Value("Boolean", EasyLuaParamType::Boolean)
        .Value("Array", EasyLuaParamType::Array).Value("String", EasyLuaParamType::String)
        .Value("Enum", EasyLuaParamType::Enum).Value("Ref", EasyLuaParamType::Ref)
        .Value("EngineObject", EasyLuaParamType::EngineObject);
    // Scripts can construct this type. TypeName is a property with a setter because assigning it
    // must also update the kind through SetTypeName; reading it back gives the name without "[]",
    // so "Foo[]" reads as "Foo" with IsArray true. Bool is true for a boolVal of 1, so both -1
    // (false) and 0 (unset) read as false. valObj, engineObj, arrObj and arryFold are not bound.
    Class<EasyLuaParam>(lua, "EasyLua.EasyLuaParam")
        .Ctor<>()
        .Field("name", &EasyLuaParam::name)
        .Field("intVal", &EasyLuaParam::intVal)
        .Field("floatVal", &EasyLuaParam::floatVal)
        .Field("boolVal", &EasyLuaParam::boolVal)
        .Field("stringVal", &EasyLuaParam::stringVal)
        .Field("enumVal", &EasyLuaParam::enumVal)
        .Field("mType", &EasyLuaParam::mType)
        .Property("Bool", &EasyLuaParam::GetBool)
        .Property("ParamType", &EasyLuaParam::ParamType)
        .Property("TypeName", &EasyLuaParam::TypeName, [](EasyLuaParam& p, std::string t) { p.SetTypeName(std::move(t)); })
        .Property("IsArray", &EasyLuaParam::IsArray)
        .Method("ClearValue", &EasyLuaParam::ClearValue);
    // LuaCode has a getter and no setter here.
    Class<EasyBehaviour>(lua, "EasyLua.EasyBehaviour")
        .Base<Engine::MonoBehaviour>()
        .Method("ReLoadLua", &EasyBehaviour::ReLoadLua)
        .Method("GetLuaInstance", &EasyBehaviour::GetLuaInstance)
        .Method("GetLuaParams", &EasyBehaviour::GetLuaParams)
        .Method("SetLuaParams", &EasyBehaviour::SetLuaParams)
        .Method("IsInitiated", &EasyBehaviour::IsInitiated)
        .Method("GetClassName", &EasyBehaviour::GetClassName)
        .Method("AttachLuaClass", &EasyBehaviour::AttachLuaClass)
        .Method("PushFieldToLua", &EasyBehaviour::PushFieldToLua)
        .Method("PushParams", &EasyBehaviour::PushParams)
        .Property("LuaCode", &EasyBehaviour::LuaCode);
    // The lambdas give each method one exact signature: they take std::string where the C++ side
    // takes a string_view, and they pick the vector overload of BulkLoadClass over the one that
    // takes a loader. Get is bound as it is, so a script passes the create flag itself.
    Class<EasyLuaGlobal>(lua, "EasyLua.EasyLuaGlobal")
        .Base<Engine::MonoBehaviour>()
        .Static("Get", &EasyLuaGlobal::Get)
        .Static("SLoadClass", &EasyLuaGlobal::SLoadClass)
        .Static("ConvertToRequirePath", [](const std::string& p) { return EasyLuaGlobal::ConvertToRequirePath(p); })
        .Method("LoadLua", [](EasyLuaGlobal& g, const std::string& s) { return g.LoadLua(s); })
        .Method("LoadClass", [](EasyLuaGlobal& g, const std::string& s) { return g.LoadClass(s); })
        .Method("ExecuteString", [](EasyLuaGlobal& g, const std::string& s) { g.ExecuteString(s); })
        .Method("BulkLoadClass", [](EasyLuaGlobal& g, const std::vector<std::string>& s) { g.BulkLoadClass(s); })
        .Method("OpenDebug", &EasyLuaGlobal::OpenDebug);
}

}  // namespace EasyLua
