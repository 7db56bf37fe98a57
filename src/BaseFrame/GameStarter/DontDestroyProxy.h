#pragma once
// Placed in a scene by its authors: checks that the task library's frame steps run, then keeps its object
// across scene loads.
#include "platform/core/Component.h"

namespace Tarvik {

class DontDestroyProxy : public Engine::MonoBehaviour {
public:
    void Awake() override;
};

}  // namespace Tarvik
