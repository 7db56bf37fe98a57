#pragma once
// The authoring rules: one scan of a package's source folder, shared by `hub pack` and editor simulation,
// so both give the same addresses, types, bundles and order.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/package/PackageManifest.h"

namespace Engine::Package {

struct ScannedAsset {
    AssetInfo info;
    std::string name;                 // asset name: file name minus its type suffix
    std::filesystem::path source;     // the source file
};

struct ScannedBundle {
    std::string name;
    bool raw = false;
    std::vector<std::string> tags;
    std::vector<size_t> assets;       // indexes into ScanResult::assets, load order
};

struct ScanResult {
    std::string package;
    bool raw = false;
    std::vector<ScannedAsset> assets;   // bundle by bundle, load order (the manifest order)
    std::vector<ScannedBundle> bundles;
    std::vector<std::filesystem::path> attachedRoots;
    std::string error;                  // first error, naming the file; empty on success

    // A manifest over the scan (bundle files left empty: the builder fills them).
    PackageManifest Manifest(const std::string& version) const;
};

class ContentScanner {
public:
    // Type by file name: "Template", "Scene", "Data", "Texture", "AudioClip", "Material", "AnimationClip",
    // or "TextAsset"; suffix receives the part stripped from the path to form the address.
    static std::string TypeOf(const std::string& fileName, std::string& suffix);
    // Data types a ".asset.json" may name in "$type".
    static void RegisterDataType(const std::string& name);
    static bool IsDataType(const std::string& name);

    static ScanResult Scan(const std::string& package, const std::filesystem::path& root);
};

}  // namespace Engine::Package
