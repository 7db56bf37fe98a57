#include "HUD/Common/LuaCallJava/ShellMessage.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/core/Debug.h"

namespace Tarvik {
namespace {

// "data" as the script sees it: a text unchanged, JSON null empty, anything else in JSON text form
// (objects and arrays indented).
std::string DataText(const nlohmann::ordered_json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return {};
    if (v.is_structured()) return v.dump(2);
    return v.dump();
}

}  // namespace

void ShellMessage::Dispatch(const std::string& message, const char* marker, ReceiveLuaBehaviour* target) {
    Engine::Debug::Log(message + marker);
    try {
        auto j = nlohmann::ordered_json::parse(message);
        if (j.is_null()) return;
        if (!j.is_object()) throw std::invalid_argument("the message is not a JSON object");
        const auto& fun = j.at("returnFunStr");
        if (!fun.is_string()) throw std::invalid_argument("\"returnFunStr\" is not a text");
        const std::string funName = fun.get<std::string>();
        if (funName.empty()) return;
        Engine::Debug::Log(j.dump(2));
        std::string data = DataText(j.at("data"));
        if (target) target->CallLuaFun(funName, data);
    } catch (const std::exception& e) {
        Engine::Debug::LogError(std::string("message Eroor") + e.what());
    }
}

}  // namespace Tarvik
