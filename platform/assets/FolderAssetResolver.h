#pragma once
// Assets from a folder: the key is a relative path, with or without the file's extension.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/assets/Asset.h"
#include "platform/assets/AssetResolver.h"
#include "platform/core/TypeInfo.h"

namespace Engine {

class FolderAssetResolver : public IAssetResolver {
public:
    explicit FolderAssetResolver(std::filesystem::path root);
    ~FolderAssetResolver() override;

    Object* ResolveAsset(std::string_view key, const TypeInfo& type, std::string& error) override;
    template <class T> T* Load(std::string_view key) {
        std::string error;
        return dynamic_cast<T*>(ResolveAsset(key, *TypeInfo::Get<T>(), error));
    }
    // Destroys every asset loaded so far; references to them read null.
    void UnloadAll();
    const std::filesystem::path& root() const { return mRoot; }

    // Keys are relative paths of plain segments: no "." or ".." segment, no leading '/', no '\\' or NUL.
    static bool IsSafeKey(std::string_view key);
    static constexpr uintmax_t kMaxFileBytes = 256u << 20;

private:
    std::optional<std::filesystem::path> FindFile(std::string_view key, const TypeInfo& type, std::string& error) const;

    std::filesystem::path mRoot;
    std::unordered_map<std::string, std::unique_ptr<Asset>> mLoaded;  // by file and asset type
    std::vector<std::string> mLoading;                                // files being read (cycles)
};

}  // namespace Engine
