#pragma once
// The wait overlay of a window, authored on its template.
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"

namespace Tarvik {

struct WaitComp {
    Engine::Ref<Engine::GameObject> waitArea;
    bool waitNeedBg = false;
};

}  // namespace Tarvik
