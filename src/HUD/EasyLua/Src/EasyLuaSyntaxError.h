#pragma once
#include <stdexcept>
#include <string>

namespace EasyLua {

// Raised by the lexer when a script has no class line as its first annotation line.
class EasyLuaSyntaxError : public std::runtime_error {
public:
    explicit EasyLuaSyntaxError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace EasyLua
