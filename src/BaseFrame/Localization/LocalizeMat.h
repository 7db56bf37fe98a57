#pragma once
// A renderer whose own material takes the localized sprite's texture under a texture property.
#include <string>

#include "BaseFrame/Localization/LocalizeObject.h"
#include "platform/render/Renderer.h"

namespace Tarvik {

class LocalizeMat : public LocalizeKeyObject {
public:
    using LocalizeObject::Refresh;
    void Awake() override { _renderer = Engine::Ref<Engine::Renderer>(GetComponent<Engine::Renderer>()); }
    void Refresh(const Language& curLan) override;

    std::string ShaderKey;

private:
    Engine::Ref<Engine::Renderer> _renderer;
};

}  // namespace Tarvik
