#pragma once
// An abstract source of script texts; the enumeration ends at the first empty or blank text.
#include <string>
#include <vector>

#include "HUD/EasyLua/Src/EasyLuaLexer.h"

namespace EasyLua {

class EasyLuaScriptLoader {
public:
    virtual ~EasyLuaScriptLoader() = default;
    virtual std::string GetNextScript() = 0;

    // Every text up to (not including) the first blank one.
    std::vector<std::string> Scripts() {
        std::vector<std::string> out;
        for (;;) {
            std::string s = GetNextScript();
            if (Lexer::IsBlank(s)) break;
            out.push_back(std::move(s));
        }
        return out;
    }
};

}  // namespace EasyLua
