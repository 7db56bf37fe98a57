#pragma once
// Initialisation parameters of a package: its file systems and where remote files come from.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/package/EOperationStatus.h"

namespace Engine::Package {

// Main and fallback address of a remote file by its name.
class IRemoteServices {
public:
    virtual ~IRemoteServices() = default;
    virtual std::string GetRemoteMainURL(const std::string& fileName) const = 0;
    virtual std::string GetRemoteFallbackURL(const std::string& fileName) const = 0;
};

// Bundle-reading hook: bundles start this many bytes into their files.
class IDecryptionServices {
public:
    virtual ~IDecryptionServices() = default;
    virtual std::uint64_t GetFileOffset() const = 0;
};

struct FileSystemParameters {
    enum class Kind { Editor, Builtin, Cache };
    Kind kind = Kind::Builtin;
    std::filesystem::path root;  // empty: the default root of the kind
    EFileVerifyLevel verifyLevel = EFileVerifyLevel::Middle;
    std::shared_ptr<IRemoteServices> remote;
    std::shared_ptr<IDecryptionServices> decryption;
    std::map<std::string, bool> options;
    // Largest version text and manifest read from the server (cache file system).
    std::uint64_t maxVersionBytes = 1u << 20;
    std::uint64_t maxManifestBytes = 16u << 20;

    // Named options; "APPEND_FILE_EXTENSION" keeps the extension of raw files.
    void AddParameter(const std::string& name, bool value) { options[name] = value; }
    bool Option(const std::string& name) const {
        auto it = options.find(name);
        return it != options.end() && it->second;
    }

    static FileSystemParameters CreateDefaultEditorFileSystemParameters(const std::filesystem::path& packageRoot);
    static FileSystemParameters CreateDefaultBuildinFileSystemParameters(
        std::shared_ptr<IDecryptionServices> decryption = nullptr, const std::filesystem::path& root = {});
    static FileSystemParameters CreateDefaultCacheFileSystemParameters(
        std::shared_ptr<IRemoteServices> remote, std::shared_ptr<IDecryptionServices> decryption = nullptr,
        const std::filesystem::path& root = {});
};

struct InitializeParameters {
    EPlayMode mode = EPlayMode::OfflinePlayMode;
    std::optional<FileSystemParameters> editorFileSystemParameters;
    std::optional<FileSystemParameters> buildinFileSystemParameters;
    std::optional<FileSystemParameters> cacheFileSystemParameters;
};

struct EditorSimulateModeParameters : InitializeParameters {
    EditorSimulateModeParameters() { mode = EPlayMode::EditorSimulateMode; }
};
struct OfflinePlayModeParameters : InitializeParameters {
    OfflinePlayModeParameters() { mode = EPlayMode::OfflinePlayMode; }
};
struct HostPlayModeParameters : InitializeParameters {
    HostPlayModeParameters() { mode = EPlayMode::HostPlayMode; }
};

struct SimulateBuildResult {
    std::filesystem::path packageRootDirectory;
};

// Editor simulation: the package is read straight from its source folder.
class EditorSimulateModeHelper {
public:
    static SimulateBuildResult SimulateBuild(const std::string& packageName, const std::filesystem::path& sourceRoot);
};

// A remote-address object with fixed main and fallback bases ("{base}/{file}").
class FixedRemoteServices : public IRemoteServices {
public:
    FixedRemoteServices(std::string main, std::string fallback) : mMain(std::move(main)), mFallback(std::move(fallback)) {}
    std::string GetRemoteMainURL(const std::string& fileName) const override { return mMain + "/" + fileName; }
    std::string GetRemoteFallbackURL(const std::string& fileName) const override { return mFallback + "/" + fileName; }

private:
    std::string mMain, mFallback;
};

}  // namespace Engine::Package
