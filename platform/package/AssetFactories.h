#pragma once
// Makes asset objects from entry bytes, by authored type; a layer may register its own maker for a type.
// Templates and scenes are read by the assets layer, instantiated and loaded through it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"

namespace Engine {
class AsyncOperation;
class GameObject;
class IAssetResolver;
class Transform;
}  // namespace Engine

namespace Engine::Package {

struct AssetSource {
    std::string address, name, type;
    std::string bytes;  // may be moved from
    // Resolves {"asset":key} references to assets of the same package.
    IAssetResolver* resolver = nullptr;
};

class AssetFactories {
public:
    // The first object is the main asset; any further ones are its sub-assets (a texture's sprite).
    using Factory = std::function<std::vector<std::unique_ptr<Object>>(AssetSource& source, std::string& error)>;
    using Instantiator = std::function<GameObject*(Object* asset, Transform* parent, std::string& error)>;
    // Starts making the loaded scene asset the scene content (single mode replaces the open scenes);
    // null with error set when refused.
    using SceneLoader = std::function<std::shared_ptr<AsyncOperation>(Object* sceneAsset, const std::string& sceneName,
                                                                      bool additive, std::string& error)>;

    static void Register(const std::string& type, Factory factory);
    static Factory Find(const std::string& type);
    static void SetInstantiator(Instantiator fn);
    static Instantiator instantiator();
    static void SetSceneLoader(SceneLoader fn);
    static SceneLoader sceneLoader();

    // Makes the objects of one entry; empty with error set on a decode failure.
    static std::vector<std::unique_ptr<Object>> Make(AssetSource& source, std::string& error);
};

}  // namespace Engine::Package
