/*
 * Turns the JSON text of a package version into a checked, searchable PackageManifest and writes
 * one back out. Parse reads the fields, compares package and version with what the caller asked
 * for, runs Validate and then Index, so a manifest it returns has passed the checks and has its
 * lookup tables ready. Faults come back as text in `error`, not as exceptions. A manifest filled
 * in memory can go through Validate and ToJson by itself, but needs Index before FindAsset, Asset
 * or a location lookup finds anything.
 */
#include "platform/package/PackageManifest.h"

#include <nlohmann/json.hpp>

#include <unordered_set>

#include "platform/package/ContentFiles.h"

namespace Engine::Package {
namespace {

// Joins the first segment of the address with the source path: address "demo/ui/menu" and path
// "ui/menu.json" give "demo/ui/menu.json". An address without a slash is used whole as the prefix.
std::string PathKey(const AssetInfo& a) {
    auto slash = a.address.find('/');
    return (slash == std::string::npos ? a.address : a.address.substr(0, slash)) + "/" + a.path;
}

// A number from outside: a JSON integer from 0 to max; a float (1e30), a negative or a larger value is refused.
std::int64_t CheckedInteger(const nlohmann::json& v, std::int64_t max, const char* what) {
    // The parser stores non-negative integers as unsigned, so the comparison runs in uint64 before
    // the cast; a value of 2^63 or more would otherwise turn negative. -1 takes the signed branch
    // and falls through to the throw.
    if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() <= static_cast<std::uint64_t>(max)) return static_cast<std::int64_t>(v.get<std::uint64_t>());
    } else if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        if (i >= 0 && i <= max) return i;
    }
    throw std::runtime_error(std::string(what) + " is not an integer from 0 to " + std::to_string(max));
}

}  // namespace

// On success `error` ends up empty, because it receives the result of Validate.
std::optional<PackageManifest> PackageManifest::Parse(const std::string& text, const std::string& expectedPackage,
                                                      const std::string& expectedVersion, std::string& error) {
    PackageManifest m;
    try {
        auto j = nlohmann::json::parse(text);
        if (!j.is_object()) throw std::runtime_error("not an object");
        if (j.value("format", std::string()) != kFormat) {
            error = "manifest format is not " + std::string(kFormat);
            return std::nullopt;
        }
        // at() throws on a missing key and get() on a wrong type; both land in the catch below. Of
        // a bundle's fields, just `raw` may be absent.
        m.package = j.at("package").get<std::string>();
        m.version = j.at("version").get<std::string>();
        for (const auto& b : j.at("bundles")) {
            BundleInfo bi;
            bi.name = b.at("name").get<std::string>();
            bi.file = b.at("file").get<std::string>();
            bi.size = CheckedInteger(b.at("size"), kMaxBundleBytes, "bundle size");
            bi.sha256 = b.at("sha256").get<std::string>();
            bi.raw = b.value("raw", false);
            m.bundles.push_back(std::move(bi));
        }
        for (const auto& a : j.at("assets")) {
            AssetInfo ai;
            ai.address = a.at("address").get<std::string>();
            ai.path = a.at("path").get<std::string>();
            ai.type = a.at("type").get<std::string>();
            // The limit keeps the cast to int lossless. Whether the index names an existing bundle
            // is checked later, in Validate.
            ai.bundle = static_cast<int>(CheckedInteger(a.at("bundle"), INT32_MAX, "asset bundle index"));
            if (a.contains("tags"))
                for (const auto& t : a.at("tags")) ai.tags.push_back(t.get<std::string>());
            m.assets.push_back(std::move(ai));
        }
    } catch (const std::exception& e) {
        error = std::string("manifest is not valid: ") + e.what();
        return std::nullopt;
    }
    // A well-formed manifest of another package or version is refused too, so a misplaced file
    // cannot stand in for the one requested.
    if (m.package != expectedPackage) {
        error = "manifest is for package '" + m.package + "', expected '" + expectedPackage + "'";
        return std::nullopt;
    }
    if (m.version != expectedVersion) {
        error = "manifest is for version '" + m.version + "', expected '" + expectedVersion + "'";
        return std::nullopt;
    }
    error = m.Validate();
    if (!error.empty()) return std::nullopt;
    m.Index();
    return m;
}

// Returns the first fault found, so later ones stay unreported until it is corrected.
std::string PackageManifest::Validate() const {
    if (!ContentFiles::IsValidPackageName(package)) return "manifest package name is not valid";
    if (!ContentFiles::IsValidVersion(version)) return "manifest version is not valid";
    std::int64_t total = 0;
    for (const auto& b : bundles) {
        if (!ContentFiles::IsValidBundleFileName(b.file)) return "manifest bundle file name is not valid: " + b.file;
        if (!ContentFiles::IsSha256Hex(b.sha256)) return "manifest bundle hash is not valid: " + b.file;
        if (b.size < 0 || b.size > kMaxBundleBytes) return "manifest bundle size is out of range: " + b.file;
        // Checking after each addition keeps the sum from overflowing: before an addition it is at
        // most 2^36, and so is the size added. Two bundles of 40 GiB pass one by one, but their 80
        // GiB exceed the 64 GiB total.
        total += b.size;
        if (total > kMaxTotalBytes) return "manifest bundle sizes add up to more than " + std::to_string(kMaxTotalBytes) + " bytes";
    }
    std::unordered_set<std::string> seen;
    for (const auto& a : assets) {
        // The negative test must come first, since the cast would turn -1 into a huge index. With
        // no bundles, any asset is refused.
        if (a.bundle < 0 || static_cast<size_t>(a.bundle) >= bundles.size())
            return "manifest bundle index out of range: " + a.address;
        if (a.address.empty() || a.address.find('\0') != std::string::npos) return "manifest address is not valid";
        if (!ContentFiles::IsSafeRelativePath(a.path)) return "manifest asset path is not valid: " + a.address;
        if (!seen.insert(a.address).second) return "manifest address repeats: " + a.address;
    }
    return {};
}

// Keys keep their insertion order, so equal manifests give equal text; this matters because the
// stored hash covers the exact bytes. Nothing is validated here.
std::string PackageManifest::ToJson() const {
    nlohmann::ordered_json j;
    j["format"] = kFormat;
    j["package"] = package;
    j["version"] = version;
    // Creating the array up front writes the key even for an empty list; Parse refuses a manifest
    // without it.
    j["bundles"] = nlohmann::ordered_json::array();
    for (const auto& b : bundles)
        j["bundles"].push_back({{"name", b.name}, {"file", b.file}, {"size", b.size}, {"sha256", b.sha256}, {"raw", b.raw}});
    j["assets"] = nlohmann::ordered_json::array();
    for (const auto& a : assets)
        j["assets"].push_back(
            {{"address", a.address}, {"path", a.path}, {"type", a.type}, {"bundle", a.bundle}, {"tags", a.tags}});
    return j.dump(1);
}

// Stores positions, not pointers, so the tables stay right when the manifest is moved. On a
// repeated key emplace keeps the first asset in manifest order.
void PackageManifest::Index() {
    mByAddress.clear();
    mByPath.clear();
    for (size_t i = 0; i < assets.size(); ++i) {
        mByAddress.emplace(assets[i].address, static_cast<int>(i));
        mByPath.emplace(PathKey(assets[i]), static_cast<int>(i));
    }
}

int PackageManifest::FindAsset(const std::string& location) const {
    if (auto it = mByAddress.find(location); it != mByAddress.end()) return it->second;
    if (auto it = mByPath.find(location); it != mByPath.end()) return it->second;
    return -1;
}

// The pointer refers into `assets` and ends with any change to that vector or with the manifest
// itself.
const AssetInfo* PackageManifest::Asset(const std::string& location) const {
    int i = FindAsset(location);
    return i < 0 ? nullptr : &assets[static_cast<size_t>(i)];
}

std::vector<const AssetInfo*> PackageManifest::AssetsWithTag(const std::string& tag) const {
    std::vector<const AssetInfo*> out;
    for (const auto& a : assets)
        for (const auto& t : a.tags)
            if (t == tag) {
                // Stopping at the first match lists an asset once even if it carries the tag
                // twice.
                out.push_back(&a);
                break;
            }
    return out;
}

}  // namespace Engine::Package
