#pragma once
// Joins class scripts (with their registration lines) into one text; keeps plain scripts apart.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace EasyLua::Lexer {

class EasyLuaLinker {
public:
    void AddScript(std::string_view script);
    void AppendScript(std::string_view content, const std::optional<std::string>& registration);
    // Empties the joined text only.
    void Clear() { mSb.clear(); }
    // The plain scripts in the order added, then the joined text (always present).
    std::vector<std::string> GetLinkedScripts() const;

private:
    std::vector<std::string> mNoEasyLuaScripts;
    std::string mSb;
};

// "RegClass(Foo,'Foo')" or "RegClass(Foo,'Foo','Bar')" when the base name is not blank.
std::string RegistrationLine(const std::string& className, const std::string& baseName);

}  // namespace EasyLua::Lexer
