#pragma once
// An authored named value that a script-bound component writes into its instance table.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/lua/LuaRef.h"

namespace EasyLua {

enum class EasyLuaParamType : int32_t { None = 0, Int = 1, Float = 2, Boolean = 3, Array = 4, String = 5, Enum = 6, Ref = 7, EngineObject = 8 };

class EasyLuaParam {
public:
    EasyLuaParam() { ClearValue(EasyLuaParamType::None); }

    std::string name;
    int64_t intVal = 0;
    float floatVal = 0;
    int32_t boolVal = 0;  // 1 true, -1 false, 0 unset
    std::string stringVal;
    int32_t enumVal = -1;
    Engine::Ref<Engine::Object> engineObj;
    Engine::Lua::LuaRef valObj;
    std::vector<EasyLuaParam> arrObj;
    EasyLuaParamType mType = EasyLuaParamType::None;
    bool arryFold = false;
    std::string mTypeName;

    void ClearValue(EasyLuaParamType kind);
    void Int(int64_t v) { ClearValue(EasyLuaParamType::Int); intVal = v; }
    void Float(float v) { ClearValue(EasyLuaParamType::Float); floatVal = v; }
    void Bool(bool v) { ClearValue(EasyLuaParamType::Boolean); boolVal = v ? 1 : -1; }
    void String(std::string v) { ClearValue(EasyLuaParamType::String); stringVal = std::move(v); }
    void Array(std::vector<EasyLuaParam> v) { ClearValue(EasyLuaParamType::Array); arrObj = std::move(v); }
    void EngineObject(Engine::Object* o) { ClearValue(EasyLuaParamType::EngineObject); engineObj = Engine::Ref<Engine::Object>(o); }
    void ValueObject(Engine::Lua::LuaRef v) { ClearValue(EasyLuaParamType::Ref); valObj = std::move(v); }
    void EnumVal(int32_t v) { ClearValue(EasyLuaParamType::Enum); enumVal = v; }

    bool GetBool() const { return boolVal == 1; }  // the `Bool` property
    int32_t BoolValue() const { return boolVal; }
    EasyLuaParamType ParamType() const { return mType; }

    // Stores the declared type name and derives the kind from it.
    void SetTypeName(std::string typeName);
    // The type name without "[]" for an array type.
    std::string TypeName() const;
    const std::string& RawTypeName() const { return mTypeName; }
    std::string LowerTypeName() const;
    bool IsArray() const;
    static EasyLuaParamType ConvertFieldType(const std::string& typeName);

    // Copies the values (not the name or type name); the kind follows the rule of equal kinds.
    void CopyTo(EasyLuaParam& target) const;
};

}  // namespace EasyLua
