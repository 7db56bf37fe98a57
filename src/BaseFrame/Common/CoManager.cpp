/*
 * Keeps its game object alive across scene loads from Start onwards.
 */
#include "BaseFrame/Common/CoManager.h"

#include "platform/core/GameObject.h"

namespace Tarvik {

void CoManager::Start() { Engine::Object::DontDestroyOnLoad(gameObject()); }

}  // namespace Tarvik
