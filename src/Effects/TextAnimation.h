#pragma once
// Shows an animated integer (a field clips drive) in the legacy UI text on its object, every frame.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/ui/Text.h"

namespace Logic::Common::Util {

class TextAnimation : public Engine::MonoBehaviour {
public:
    void Awake() override;
    void Update() override;

    Engine::Ref<Engine::Text> text;
    int32_t num = 0;
};

}  // namespace Logic::Common::Util
