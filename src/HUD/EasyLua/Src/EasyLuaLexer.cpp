#include "HUD/EasyLua/Src/EasyLuaLexer.h"

#include <cctype>
#include <regex>

namespace EasyLua::Lexer {
namespace {

// The annotation patterns without named groups (std::regex has none); same matches.
//   class: 1 = className, 2 = the ": Base" part, 3 = baseName
//   field: 1 = modifier, 2 = fieldName, 3 = typeName
struct Patterns {
    std::regex classRx{R"(^\s*---\s*@class\s+(\w+)\s*(:\s*(\w+))?)", std::regex::ECMAScript | std::regex::optimize};
    std::regex fieldRx{R"(^\s*---\s*@field\s+(\w+)\s+(\w+)\s+([A-Za-z0-9_\.\[\]]+))",
                       std::regex::ECMAScript | std::regex::optimize};
    std::regex commentRx{R"(^\s*---\s*@.*)", std::regex::ECMAScript | std::regex::optimize};
    std::regex extRx{R"((\.\w*))", std::regex::ECMAScript | std::regex::optimize};
};

// Compiles the patterns on the first call and shares them afterwards, since building a std::regex
// costs far more than using one.
const Patterns& P() {
    static const Patterns p;
    return p;
}

// The match results point into the line's own characters, so the text behind the view must outlive
// them.
bool MatchesAtStart(std::string_view line, const std::regex& rx, std::cmatch* m = nullptr) {
    std::cmatch local;
    std::cmatch& mm = m ? *m : local;
    return std::regex_search(line.data(), line.data() + line.size(), mm, rx, std::regex_constants::match_continuous);
}

}  // namespace

bool IsBlank(std::string_view text) {
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

// The views point into the given text and own nothing. A final line end adds no empty line:
// "a\r\n\nb\n" gives "a", "" and "b". A NUL at the start of a line ends the split.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (pos < text.size() && text[pos] != '\0') {
        size_t end = pos;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        lines.push_back(text.substr(pos, end - pos));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') end += 2;
        else if (end < text.size()) end += 1;
        pos = end;
    }
    return lines;
}

EasyLuaLexer::EasyLuaLexer(std::string_view script) {
    auto lines = SplitLines(script);
    size_t first = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
        if (MatchesAtStart(lines[i], P().commentRx)) { first = i; break; }
    if (first == lines.size()) {
        mScript = "\n";
    } else {
        // Rejoining with '\n' gives the kept text uniform line ends, whatever the script used.
        for (size_t i = first; i < lines.size(); ++i) {
            mScript.append(lines[i]);
            mScript.push_back('\n');
        }
    }
    std::cmatch m;
    if (first == lines.size() || !MatchesAtStart(lines[first], P().classRx, &m))
        throw EasyLuaSyntaxError(kSyntaxErrorMessage);
    mClassName = m[1].str();
    if (m[3].matched) mBaseName = m[3].str();
    if (m[2].matched) {
        // Group 2 still has its colon: for "---@class Foo : Bar" it is ": Bar", and skipping colon
        // and white space leaves "Bar".
        std::string parent = m[2].str();
        size_t k = 0;
        while (k < parent.size() && (parent[k] == ':' || std::isspace(static_cast<unsigned char>(parent[k])))) ++k;
        mParentName = parent.substr(k);
    }
}

std::vector<FieldToken> EasyLuaLexer::ReadFields() const {
    std::vector<FieldToken> out;
    auto lines = SplitLines(mScript);
    for (size_t i = 1; i < lines.size(); ++i) {
        std::cmatch m;
        // Fields must directly follow the class line: the first line that is no field line ends
        // the run, while a field with a modifier other than "public" is skipped and the scan goes
        // on.
        if (!MatchesAtStart(lines[i], P().fieldRx, &m)) break;
        if (m[1].str() != "public") continue;
        out.emplace_back(m[2].str(), m[3].str(), m[1].str());
    }
    return out;
}

const std::vector<FieldToken>& EasyLuaLexer::GetScriptFields() {
    if (!mFields) mFields = ReadFields();
    return *mFields;
}

// Dots in folder names are cut as well: "UI.v2/Login.lua.txt" becomes "UI/Login".
std::string EasyLuaLexer::TrimExtension(std::string_view name) {
    return std::regex_replace(std::string(name), P().extRx, "");
}

}  // namespace EasyLua::Lexer
