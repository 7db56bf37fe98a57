#pragma once
// File helpers and the name rules that keep server-given texts from becoming arbitrary paths.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace Engine::Package {

class ContentFiles {
public:
    // A relative path of plain segments: no "..", ".", empty segment, absolute path, back-slash or NUL.
    static bool IsSafeRelativePath(std::string_view path);
    // "{64 lower-case hex}" optionally followed by ".ext" (1-16 letters/digits).
    static bool IsValidBundleFileName(std::string_view name);
    // Version texts: 1-64 of [A-Za-z0-9._-], not starting with '.', no "..".
    static bool IsValidVersion(std::string_view version);
    // Package names: 1-64 of [A-Za-z0-9_-].
    static bool IsValidPackageName(std::string_view name);
    static bool IsSha256Hex(std::string_view text);

    static std::string Sha256Hex(std::string_view bytes);
    // Empty on a read error.
    static std::string Sha256File(const std::filesystem::path& file);

    // Whole file; false on any error.
    static bool ReadFile(const std::filesystem::path& file, std::string& out);
    // Writes to a temporary sibling, flushes, then renames over the target.
    static bool WriteFileAtomic(const std::filesystem::path& file, std::string_view bytes);
    // -1 when missing.
    static std::int64_t FileSize(const std::filesystem::path& file);
};

}  // namespace Engine::Package
