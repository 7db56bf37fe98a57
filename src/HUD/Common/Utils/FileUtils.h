#pragma once
// File and directory operations for scripts, confined to the application's persistent and cache folders.
// Except for the copy, failures come back as a value instead of an exception.
#include <filesystem>
#include <optional>
#include <string>

namespace Tarvik {

// A failed file operation (scripts read `Message`).
struct FileFailure {
    std::string Message;
};
// Null (nullopt) on success.
using FileResult = std::optional<FileFailure>;

class FileUtils {
public:
    // Copies the tree, mapping every entry by its path relative to sourcePath; throws on failure.
    static void CopyFilesRecursively(const std::string& sourcePath, const std::string& targetPath);
    // Deletes every subdirectory (with content) and then every file of dir; dir stays.
    static FileResult DeleteInDir(const std::string& dir);
    static FileResult Delete(const std::string& dir, bool recursive);
    static FileResult CreateDir(const std::string& path);
    // A missing file is no failure.
    static FileResult DeleteFile(const std::string& path);
    // Creates or replaces the file (the parent folder must exist); the old file stays on failure.
    static FileResult WriteAllBytes(const std::string& path, const std::string& bytes);

    // The normalised path when it lies inside the persistent or cache folder (or is one of them when allowRoot),
    // else null. Symbolic links of existing parts are resolved before the check.
    static std::optional<std::filesystem::path> ResolveInAppFolders(const std::string& path, bool allowRoot);
    static std::string AccessDenied(const std::string& path);
    // Whole-file helpers; throw std::runtime_error with the failure's message.
    static std::string ReadWholeFile(const std::filesystem::path& path, const std::string& shownPath);
    static void WriteWholeFile(const std::filesystem::path& path, const std::string& shownPath, const std::string& bytes);
};

}  // namespace Tarvik
