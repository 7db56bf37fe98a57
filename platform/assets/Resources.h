#pragma once
// Built-in resources: the folder shipped next to the executable (content/resources in the source tree),
// loaded by relative path with or without extension: Resources::Load<TextAsset>("appsettings").
#include <filesystem>
#include <string_view>

#include "platform/assets/FolderAssetResolver.h"

namespace Engine {

class Resources {
public:
    // Null when there is no such resource of that type (the same object on every load).
    template <class T> static T* Load(std::string_view path) {
        const TypeInfo* t = TypeInfo::Get<T>();
        return t ? dynamic_cast<T*>(Load(path, *t)) : nullptr;
    }
    static Object* Load(std::string_view path, const TypeInfo& type);

    // Default: $HUB_RESOURCES, else "resources" beside the executable or beside its folder.
    static std::filesystem::path rootPath();
    // Switches folders; everything loaded before is unloaded.
    static void SetRootPath(std::filesystem::path root);
    // The resolver over the folder (built-in scenes resolve their assets through it).
    static FolderAssetResolver& resolver();
    static void UnloadAll();
};

}  // namespace Engine
