/*
 * Finds the MIME type for a file extension in a map filled from the raw table on first use,
 * ignoring case both when filling and when searching.
 */
#include "HUD/Common/Net/FileContentType.h"

#include <algorithm>
#include <stdexcept>

bool FileContentType::NoCase::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

const FileContentType::Mappings& FileContentType::mappings() {
    static const Mappings map = [] {
        Mappings m;
        // emplace keeps the first entry if two extensions differ only in case.
        for (const auto& [ext, type] : Table()) m.emplace(ext, type);
        return m;
    }();
    return map;
}

std::string FileContentType::GetMimeType(const std::optional<std::string>& extension) {
    if (!extension) throw std::invalid_argument("argument 'extension' is null");
    std::string ext = *extension;
    // "png" becomes ".png", while an empty string becomes "." and is looked up as such.
    if (ext.rfind('.', 0) != 0) ext = "." + ext;
    const auto& m = mappings();
    auto it = m.find(ext);
    return it == m.end() ? "application/octet-stream" : it->second;
}
