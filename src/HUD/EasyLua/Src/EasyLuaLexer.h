#pragma once
// Reads the annotation lines of a class script: the class line and the public field lines.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HUD/EasyLua/Src/EasyLuaSyntaxError.h"

namespace EasyLua::Lexer {

class Token {
public:
    Token(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
    std::string name;
    std::string value;
};

class FieldToken : public Token {
public:
    FieldToken(std::string fieldName, std::string typeName, std::string modifier)
        : Token(std::move(fieldName), std::move(typeName)), mModifier(std::move(modifier)) {}
    const std::string& GetFieldName() const { return name; }
    const std::string& GetFieldType() const { return value; }
    const std::string& GetModifier() const { return mModifier; }
    std::string mModifier;
};

class EasyLuaLexer {
public:
    static constexpr const char* CLASS_NAME_PAT =
        "^\\s*---\\s*@class\\s+(?<className>\\w+)\\s*(:\\s*(?<baseName>\\w+))?";
    static constexpr const char* Field_NAME_PAT =
        "^\\s*---\\s*@field\\s+(?<modifier>\\w+)\\s+(?<fieldName>\\w+)\\s+(?<typeName>[A-Za-z0-9_\\.\\[\\]]+)";
    static constexpr const char* COMMENT_PAT = "^\\s*---\\s*@.*";

    // Raises EasyLuaSyntaxError when the first annotation line is not a class line.
    explicit EasyLuaLexer(std::string_view script);

    const std::string& GetLuaClassName() const { return mClassName; }
    const std::string& GetBaseClassName() const { return mBaseName; }
    const std::string& GetParentClassName() const { return mParentName; }
    const std::string& GetScript() const { return mScript; }
    // Read once and kept.
    const std::vector<FieldToken>& GetScriptFields();
    // Read anew on every call.
    std::vector<FieldToken> ReadFields() const;

    // Removes every "." followed by word characters: "Login.lua.txt" -> "Login".
    static std::string TrimExtension(std::string_view name);

    static constexpr const char* kSyntaxErrorMessage = "class define syntax error : class must be declared in first line ";

private:
    std::string mScript;
    std::string mBaseName;
    std::string mClassName;
    std::string mParentName;
    std::optional<std::vector<FieldToken>> mFields;
};

// True when the text is empty or white space only.
bool IsBlank(std::string_view text);

// Splits text into lines the way a line reader does (\n, \r\n or \r end a line).
std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace EasyLua::Lexer
