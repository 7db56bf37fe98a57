#pragma once
// Shell-to-script message {"returnFunStr", "data"}: routing shared by the Android and iOS receivers.
#include <string>

#include "HUD/Common/LuaCallJava/ReceiveLuaBehaviour.h"

namespace Tarvik {

class ShellMessage {
public:
    // Calls the named script function on `target` with "data" as text. Every failure (no JSON object, a missing
    // member, a script error) is logged as "message Eroor..." and swallowed.
    static void Dispatch(const std::string& message, const char* marker, ReceiveLuaBehaviour* target);
};

}  // namespace Tarvik
