#pragma once
// A Lua error seen from C++: the script's message unchanged, the traceback kept apart.
#include <stdexcept>
#include <string>

namespace Engine::Lua {

class LuaError : public std::runtime_error {
public:
    explicit LuaError(const std::string& message, std::string traceback = {})
        : std::runtime_error(message), mTraceback(std::move(traceback)) {}
    std::string message() const { return what(); }
    const std::string& traceback() const { return mTraceback; }

private:
    std::string mTraceback;
};

// A bad argument given to a host function (formatted with the function's name by the caller).
class ArgError : public std::runtime_error {
public:
    ArgError(int arg, const std::string& text) : std::runtime_error(text), mArg(arg) {}
    int arg() const { return mArg; }

private:
    int mArg;
};

}  // namespace Engine::Lua
