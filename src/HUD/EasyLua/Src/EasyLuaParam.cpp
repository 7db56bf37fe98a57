/*
 * Keeps a value's slots, its kind and its declared type name in step. The setters in the header go
 * through ClearValue, so one slot is filled at a time, while SetTypeName derives the kind from the
 * name and leaves the slots alone.
 */
#include "HUD/EasyLua/Src/EasyLuaParam.h"

#include <algorithm>
#include <cctype>

namespace EasyLua {

namespace {
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
bool EndsWithBrackets(const std::string& s) { return s.size() >= 2 && s.compare(s.size() - 2, 2, "[]") == 0; }
}  // namespace

// The name, the type name and arryFold survive. The enum slot resets to -1 because 0 can be a real
// enum value.
void EasyLuaParam::ClearValue(EasyLuaParamType kind) {
    valObj = {};
    engineObj.reset();
    stringVal.clear();
    arrObj.clear();
    intVal = 0;
    floatVal = 0;
    boolVal = 0;
    enumVal = -1;
    mType = kind;
}

// Case is ignored, and scalar names are compared whole before the bracket test, so
// "System.Int32[]" gives Array and not Int. Enum, Ref and EngineObject never result from a name;
// they are set through their setters.
EasyLuaParamType EasyLuaParam::ConvertFieldType(const std::string& typeName) {
    std::string t = Lower(typeName);
    if (t == "number" || t == "system.int32") return EasyLuaParamType::Int;
    if (t == "float" || t == "system.single") return EasyLuaParamType::Float;
    if (t == "string" || t == "system.string") return EasyLuaParamType::String;
    if (t == "bool" || t == "system.boolean") return EasyLuaParamType::Boolean;
    if (EndsWithBrackets(t)) return EasyLuaParamType::Array;
    return EasyLuaParamType::None;
}

void EasyLuaParam::SetTypeName(std::string typeName) {
    mTypeName = std::move(typeName);
    mType = ConvertFieldType(mTypeName);
}

std::string EasyLuaParam::TypeName() const {
    // "GameObject[]" has 12 characters, so the first 10 remain: "GameObject".
    return IsArray() ? mTypeName.substr(0, mTypeName.size() - 2) : mTypeName;
}

std::string EasyLuaParam::LowerTypeName() const { return Lower(mTypeName); }

bool EasyLuaParam::IsArray() const { return !mTypeName.empty() && EndsWithBrackets(mTypeName); }

void EasyLuaParam::CopyTo(EasyLuaParam& target) const {
    target.valObj = valObj;
    target.engineObj = engineObj;
    target.intVal = intVal;
    target.floatVal = floatVal;
    target.boolVal = boolVal;
    target.stringVal = stringVal;
    target.arrObj = arrObj;
    target.arryFold = arryFold;
    target.enumVal = enumVal;
    // When the kinds differ, the target's own declared type decides: an Int copied into a target
    // declared "float" leaves it Float, with the number in intVal.
    target.mType = target.mType == mType ? mType : ConvertFieldType(target.mTypeName);
}

}  // namespace EasyLua
