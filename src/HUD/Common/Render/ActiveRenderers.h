#pragma once
// Renderers of an object and its descendants whose objects are active up to it; asked while the object itself
// may still be activating, so activeInHierarchy is not used.
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/render/Renderer.h"

namespace Tarvik {

std::vector<Engine::Renderer*> ActiveRenderersBelow(Engine::GameObject* root);

}  // namespace Tarvik
