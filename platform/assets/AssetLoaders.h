#pragma once
// How folder-backed sources turn files into assets, per asset type; other layers add theirs
// (textures, audio clips) at start-up.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/Asset.h"

namespace Engine {

class IAssetResolver;
class TypeInfo;

class AssetLoaders {
public:
    // name: the asset's name (file name without its last extension); bytes: the file; key: as asked;
    // resolver: for assets the file itself names. Null with `error` set on failure.
    using Loader = std::function<std::unique_ptr<Asset>(const std::string& name, std::string bytes,
                                                        const std::string& key, IAssetResolver& resolver,
                                                        std::string& error)>;
    // extensions: ".json" style, lower case; empty accepts any file.
    static void Register(const TypeInfo& type, std::vector<std::string> extensions, Loader loader);

    struct Entry {
        const TypeInfo* type;
        std::vector<std::string> extensions;
        Loader loader;
    };
    // The loader for a file asked for as `wanted`: one of that type or a derived one, preferring loaders
    // that name the file's extension. Null when none fits.
    static const Entry* Find(const TypeInfo& wanted, const std::string& extension);
};

}  // namespace Engine
