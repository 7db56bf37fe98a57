#pragma once
// Builds packages from source folders: the server tree and the built-in copy with its catalog.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/package/ContentScanner.h"

namespace Engine::Package {

struct PackOptions {
    std::string version;                 // empty: "{resVersion}_{UTC stamp}_{ContentDigest}" per package
    int appVersion = 1, resVersion = 1;  // the Default line "{app}.{res}.0.0"
    std::string dlcVersion = "1.0.0";    // the line of every other package
    std::vector<std::string> oses{"android"};
};

class PackageBuilder {
public:
    // Source folder name of a package: "ResourceAsset" + (empty for "Default", else the name).
    static std::string SourceFolderName(const std::string& package);
    // Package name of a source folder, "" when the folder is not one.
    static std::string PackageOfFolder(const std::string& folderName);

    // Every package below src (folders "ResourceAsset*"): out/server/{os}/{pkg}/{line}/ and
    // out/BuiltinContent/{pkg}/. Returns the error naming the file, empty on success.
    static std::string Build(const std::filesystem::path& src, const std::filesystem::path& out, const PackOptions& options,
                             std::vector<std::string>* built = nullptr);

    // One scanned package into the given folders.
    static std::string WritePackage(const ScanResult& scan, const std::string& version,
                                    const std::vector<std::filesystem::path>& serverDirs,
                                    const std::filesystem::path& builtinDir);

    static std::string UtcStamp();
    // Eight hex digits over the package's addresses, types, tags, bundles and file bytes; "" when a file is unreadable.
    static std::string ContentDigest(const ScanResult& scan);
};

}  // namespace Engine::Package
