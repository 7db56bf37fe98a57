#pragma once
// The manifest of one package version: its bundles and assets.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Engine::Package {

struct BundleInfo {
    std::string name;
    std::string file;    // "{sha256}.bundle", raw packages "{sha256}{.ext}"
    std::int64_t size = 0;
    std::string sha256;
    bool raw = false;
};

struct AssetInfo {
    std::string address;  // "{package}/{path without the type suffix}"
    std::string path;     // source path below its root, with extension
    std::string type;     // "TextAsset", "Template", "Scene", "Data", "Texture", "AudioClip", "Material", ...
    int bundle = 0;
    std::vector<std::string> tags;
};

class PackageManifest {
public:
    static constexpr const char* kFormat = "PKG-MANIFEST-1";
    // Largest bundle and largest sum of a manifest's bundles; a manifest past either is refused.
    static constexpr std::int64_t kMaxBundleBytes = std::int64_t(1) << 36;
    static constexpr std::int64_t kMaxTotalBytes = std::int64_t(1) << 36;

    std::string package, version;
    std::vector<BundleInfo> bundles;
    std::vector<AssetInfo> assets;

    // Validates everything a later file mapping relies on; nullopt with `error` set on any fault.
    static std::optional<PackageManifest> Parse(const std::string& text, const std::string& expectedPackage,
                                                const std::string& expectedVersion, std::string& error);
    // Same checks on a manifest built in memory; empty when valid.
    std::string Validate() const;
    std::string ToJson() const;

    // Rebuilds the lookup tables (after Parse or after editing).
    void Index();
    // Address first, then "{prefix}/{path}" (a location given with its extension); -1 when unknown.
    int FindAsset(const std::string& location) const;
    const AssetInfo* Asset(const std::string& location) const;
    // Assets carrying the tag, manifest order.
    std::vector<const AssetInfo*> AssetsWithTag(const std::string& tag) const;

private:
    std::unordered_map<std::string, int> mByAddress, mByPath;
};

}  // namespace Engine::Package
