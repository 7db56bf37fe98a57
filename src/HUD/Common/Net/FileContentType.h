#pragma once
// Extension -> MIME type lookup for scripts that build uploads.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class FileContentType {
public:
    // Case-insensitive, keys as the table writes them (with their dot).
    struct NoCase {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using Mappings = std::map<std::string, std::string, NoCase>;

    // Built once on first use.
    static const Mappings& mappings();
    // A leading "." is added when missing; unknown extensions give "application/octet-stream". Null is an
    // argument error.
    static std::string GetMimeType(const std::optional<std::string>& extension);

private:
    static const std::vector<std::pair<const char*, const char*>>& Table();
};
