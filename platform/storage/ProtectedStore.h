#pragma once
// Secrets (tokens, key pairs): strings and integers in one AES-256-GCM file in the persistent folder, under a
// random per-install key kept in its own file; both files 0600. Every write re-encrypts the whole store under a
// fresh nonce and replaces the file atomically. A damaged or foreign file reads as an empty store (one error
// line). Values never reach a log.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Engine {

class ProtectedStore {
public:
    static constexpr const char* kStoreFileName = "protected.store";
    static constexpr const char* kKeyFileName = "protected.key";

    // The store of a folder; the folder is created on the first write.
    explicit ProtectedStore(std::filesystem::path folder);

    // The store in the application's persistent folder (one instance per folder).
    static std::shared_ptr<ProtectedStore> ForApplication();

    std::optional<std::string> GetString(const std::string& key) const;
    std::optional<long long> GetInt(const std::string& key) const;
    // Throw std::runtime_error when the store cannot be written (the value is kept in memory).
    void SetString(const std::string& key, const std::string& value);
    void SetInt(const std::string& key, long long value);
    void DeleteKey(const std::string& key);
    bool HasKey(const std::string& key) const;

    // True when `path` names one of the store's files (readers of arbitrary files must refuse them).
    bool IsStoreFile(const std::filesystem::path& path) const;
    const std::filesystem::path& folder() const { return mFolder; }

private:
    void Load();
    void Save();
    std::string Key(bool create);

    std::filesystem::path mFolder;
    mutable std::mutex mMutex;
    std::map<std::string, std::string> mStrings;
    std::map<std::string, long long> mInts;
};

}  // namespace Engine
