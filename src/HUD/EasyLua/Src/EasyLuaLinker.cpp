/*
 * Sorts scripts by whether the lexer accepts them. A class script is appended to one growing text,
 * followed by its registration call, while a script without a class line is kept as a separate
 * entry. GetLinkedScripts returns copies, so collecting them leaves the linker's state as it was.
 */
#include "HUD/EasyLua/Src/EasyLuaLinker.h"

#include <cctype>

#include "HUD/EasyLua/Src/EasyLuaLexer.h"
#include "platform/core/Debug.h"

namespace EasyLua::Lexer {

std::string RegistrationLine(const std::string& className, const std::string& baseName) {
    if (IsBlank(baseName)) return "RegClass(" + className + ",'" + className + "')";
    return "RegClass(" + className + ",'" + className + "','" + baseName + "')";
}

void EasyLuaLinker::AddScript(std::string_view script) {
    try {
        EasyLuaLexer lexer(script);
        // The script goes in whole, including lines before the class line that the lexer drops
        // from its own copy.
        AppendScript(script, RegistrationLine(lexer.GetLuaClassName(), lexer.GetBaseClassName()));
    } catch (const EasyLuaSyntaxError&) {
        mNoEasyLuaScripts.emplace_back(script);
    } catch (const std::exception& e) {
        Engine::Debug::LogError(e.what());
        Engine::Debug::LogError(script);
        throw;
    }
}

void EasyLuaLinker::AppendScript(std::string_view content, const std::optional<std::string>& registration) {
    mSb += '\n';
    mSb.append(content);
    // Ends the script's last line, so that a trailing "--" comment cannot swallow the registration
    // call.
    mSb += '\n';
    if (registration) {
        mSb += *registration;
        mSb += '\n';
    }
}

std::vector<std::string> EasyLuaLinker::GetLinkedScripts() const {
    std::vector<std::string> out = mNoEasyLuaScripts;
    out.push_back(mSb);
    return out;
}

}  // namespace EasyLua::Lexer
