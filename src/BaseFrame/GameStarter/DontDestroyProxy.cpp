#include "BaseFrame/GameStarter/DontDestroyProxy.h"

#include "platform/async/Task.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"

namespace Tarvik {

void DontDestroyProxy::Awake() {
    const bool installed = Engine::TaskFrameHooksInstalled();
    Engine::Debug::LogError(std::string("TaskFrameHooksInstalled:") + (installed ? "True" : "False"));
    // Nothing to install: the task steps are part of every world's frame.
    Engine::Object::DontDestroyOnLoad(gameObject());
}

}  // namespace Tarvik
