#pragma once
// One full-screen layer object per window type under the UI root, named by the type, in type order.
#include <map>
#include <memory>

#include "HUD/Window/EWindowType.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

class LayerManager : public Engine::MonoBehaviour {
public:
    std::unique_ptr<std::map<EWindowType, Engine::Ref<Engine::GameObject>>> _windowTypeDic;

    // None for a type without layer.
    Engine::GameObject* GetLayer(EWindowType type) const;
    void CreateLayerParent();

    void Awake() override { CreateLayerParent(); }
    void OnDestroy() override;

    static const char* TypeName(EWindowType type);
};
