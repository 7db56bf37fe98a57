#pragma once
// Base of loaded assets (not scene objects): owned by whoever loaded them, held by others through Ref<T>.
#include <string>

#include "platform/core/Object.h"

namespace Engine {

class Asset : public Object {
public:
    Asset() = default;
    explicit Asset(std::string name) : Object(std::move(name)) {}
    ~Asset() override;
};

// Registers Asset, TextAsset, TemplateAsset and their folder loaders (and the core types). Safe to call again.
void RegisterAssetTypes();

}  // namespace Engine
