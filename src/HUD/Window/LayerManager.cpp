/*
 * Builds the layers in one pass on waking, keeps them in a map by type and takes both down
 * together. The map is absent before CreateLayerParent and after OnDestroy, and GetLayer then
 * returns null.
 */
#include "HUD/Window/LayerManager.h"

#include "platform/core/Transform.h"

const char* LayerManager::TypeName(EWindowType type) {
    // Indexed by the enum value, so the names must keep the enum's order: Normal is 3 and
    // kNames[3] is "Normal".
    static const char* const kNames[] = {"Lowest", "Bottom", "Low",         "Normal",        "High",
                                         "Above",  "Top",    "Topmost",     "BlackScreen",   "VersionUpdate"};
    return HasWindowLayer(type) ? kNames[static_cast<int>(type)] : "End";
}

Engine::GameObject* LayerManager::GetLayer(EWindowType type) const {
    if (!_windowTypeDic) return nullptr;
    auto it = _windowTypeDic->find(type);
    return it == _windowTypeDic->end() ? nullptr : it->second.get();
}

void LayerManager::CreateLayerParent() {
    _windowTypeDic = std::make_unique<std::map<EWindowType, Engine::Ref<Engine::GameObject>>>();
    // Ascending order matters, because later UI siblings draw over earlier ones.
    for (int i = 0; i < static_cast<int>(EWindowType::End); ++i) {
        const auto type = static_cast<EWindowType>(i);
        Engine::GameObject* layer = Engine::GameObject::Create(TypeName(type));
        layer->transform()->SetParent(transform(), true);
        auto* rt = layer->AddComponent<Engine::RectTransform>();
        // Anchors on the parent's corners with zero offsets stretch the layer over its parent at
        // whatever size that has.
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({1, 1});
        rt->SetOffsetMin({0, 0});
        rt->SetOffsetMax({0, 0});
        rt->SetLocalRotation(Engine::Quaternion::identity());
        rt->SetLocalScale({1, 1, 1});
        (*_windowTypeDic)[type] = Engine::Ref<Engine::GameObject>(layer);
    }
}

void LayerManager::OnDestroy() {
    if (_windowTypeDic) {
        for (auto& [type, layer] : *_windowTypeDic)
            if (layer) Engine::Object::DestroyImmediate(layer.get());
    }
    if (gameObject() && !gameObject()->IsDestroyed()) Engine::Object::Destroy(gameObject());
    _windowTypeDic.reset();
}
