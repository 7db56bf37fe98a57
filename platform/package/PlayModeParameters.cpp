/*
 * Fills the parameter sets that tell a package which kind of file system to use, where its root is
 * and which services it gets. Nothing is checked or opened here; ResourcePackage::InitializeAsync
 * reads the values later.
 */
#include "platform/package/PlayModeParameters.h"

namespace Engine::Package {

FileSystemParameters FileSystemParameters::CreateDefaultEditorFileSystemParameters(const std::filesystem::path& packageRoot) {
    FileSystemParameters p;
    p.kind = Kind::Editor;
    p.root = packageRoot;
    return p;
}

FileSystemParameters FileSystemParameters::CreateDefaultBuildinFileSystemParameters(
    std::shared_ptr<IDecryptionServices> decryption, const std::filesystem::path& root) {
    FileSystemParameters p;
    p.kind = Kind::Builtin;
    p.root = root;
    p.decryption = std::move(decryption);
    return p;
}

FileSystemParameters FileSystemParameters::CreateDefaultCacheFileSystemParameters(
    std::shared_ptr<IRemoteServices> remote, std::shared_ptr<IDecryptionServices> decryption,
    const std::filesystem::path& root) {
    FileSystemParameters p;
    p.kind = Kind::Cache;
    p.root = root;
    p.remote = std::move(remote);
    p.decryption = std::move(decryption);
    return p;
}

// Builds nothing and ignores the package name: the source folder itself is handed back as the
// package root.
SimulateBuildResult EditorSimulateModeHelper::SimulateBuild(const std::string&, const std::filesystem::path& sourceRoot) {
    return SimulateBuildResult{sourceRoot};
}

}  // namespace Engine::Package
