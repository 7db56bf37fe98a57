/*
 * Takes shell messages on Android and passes them to a script-bound component that it adds to its
 * own object on waking. Dispatch parses the text and calls the script function named in it.
 */
#include "HUD/Common/LuaCallJava/JavaReceiveMgr.h"

#include "HUD/Common/LuaCallJava/ShellMessage.h"
#include "platform/core/GameObject.h"
#include "platform/shell/MessageRouter.h"

namespace Tarvik {

void JavaReceiveMgr::Awake() {
    Singleton<JavaReceiveMgr>::Awake();
    Engine::Shell::MessageRouter::Register<JavaReceiveMgr>(kReceiveMethod,
                                                           [](JavaReceiveMgr& m, const std::string& t) { m.ReceiveJava(t); });
    tab = gameObject()->AddComponent<JavaReciveLuaMgr>();
}

void JavaReceiveMgr::AddLuaClass(const std::string& name) {
    // Before Awake has filled tab, the name is dropped without an error.
    if (auto* t = tab.get()) t->AddLuaClass(name);
}

void JavaReceiveMgr::ReceiveJava(const std::string& message) { ShellMessage::Dispatch(message, "  -->Java call Lua", tab.get()); }

}  // namespace Tarvik
