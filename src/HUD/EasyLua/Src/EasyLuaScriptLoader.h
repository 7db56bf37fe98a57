#pragma once
// An abstract source of script texts; the enumeration ends at the first empty or blank text.
#include <cctype>
#include <string>
#include <vector>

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
            bool blank = true;
            for (char c : s)
                if (!std::isspace(static_cast<unsigned char>(c))) { blank = false; break; }
            if (blank) break;
            out.push_back(std::move(s));
        }
        return out;
    }
};

}  // namespace EasyLua
