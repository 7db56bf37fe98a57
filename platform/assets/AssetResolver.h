#pragma once
// How templates reach assets ({"asset":key[,"type"]}): the asset-package layer implements this.
#include <string>
#include <string_view>

#include "platform/core/Object.h"

namespace Engine {

class TypeInfo;

// Contract:
// - Called on the main thread while a template is read.
// - Returns a live object that is an instance of `type` (or of a type derived from it) for `key`, or null
//   after writing a short reason to `error`. Never throws for a missing or unreadable asset.
// - The same key and type give the same object while it stays loaded, so every instance shares it.
// - The resolver (or the package behind it) owns what it returns; references to an asset read null
//   once it is unloaded.
// - Keys are content data: an implementation maps them to storage safely (no escaping its root).
class IAssetResolver {
public:
    virtual ~IAssetResolver() = default;
    virtual Object* ResolveAsset(std::string_view key, const TypeInfo& type, std::string& error) = 0;
};

}  // namespace Engine
