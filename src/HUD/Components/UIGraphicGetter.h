#pragma once
// Names a UI graphic; TargetMaterial is the material the UI really draws it with (mask variants included).
#include "platform/core/Component.h"
#include "platform/ui/Graphic.h"

namespace Engine {
class Material;
}

class UIGraphicGetter : public Engine::MonoBehaviour {
public:
    Engine::Material* TargetMaterial() const { return targetGraphic ? targetGraphic->materialForRendering() : nullptr; }

    Engine::Ref<Engine::Graphic> targetGraphic;
};
