/*
 * Takes shell messages on iOS and passes them to a script-bound component that it adds to its own
 * object on waking. Dispatch does the parsing and reports errors to the log instead of throwing
 * them to the shell.
 */
#include "HUD/Common/LuaCallJava/ObjectCReceiveMgr.h"

#include "HUD/Common/LuaCallJava/ShellMessage.h"
#include "platform/core/GameObject.h"
#include "platform/shell/MessageRouter.h"

namespace Tarvik {

void ObjectCReceiveMgr::Awake() {
    Singleton<ObjectCReceiveMgr>::Awake();
    Engine::Shell::MessageRouter::Register<ObjectCReceiveMgr>(kReceiveMethod,
                                                           [](ObjectCReceiveMgr& m, const std::string& t) { m.ReceiveObjectC(t); });
    tab = gameObject()->AddComponent<ObjectCReceiveLuaMgr>();
}

void ObjectCReceiveMgr::AddLuaClass(const std::string& name) {
    if (auto* t = tab.get()) t->AddLuaClass(name);
}

// tab may still be null here; Dispatch then logs the message and calls nothing.
void ObjectCReceiveMgr::ReceiveObjectC(const std::string& message) { ShellMessage::Dispatch(message, "  -->ObjectC call Lua", tab.get()); }

}  // namespace Tarvik
