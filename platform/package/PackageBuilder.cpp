/*
 * Turns source folders into publishable packages. Build finds the package folders, scans them,
 * then hands one scan at a time to WritePackage, which makes the bundle bytes in memory, names the
 * files by their SHA-256, fills name, size and hash into the manifest, and writes the result to
 * the server folders and the built-in folder. Errors travel as returned text, and an empty string
 * means success. Scanning has to finish before the first write, because a scan can show that
 * another folder is attached to its package.
 */
#include "platform/package/PackageBuilder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ctime>
#include <set>

#include "platform/package/BundleFile.h"
#include "platform/package/ContentFiles.h"

namespace Engine::Package {
namespace {

// Image and audio files such as PNG or MP3 are compressed already, so a second pass would gain
// little.
bool Compressible(const std::string& type) { return type != "Texture" && type != "AudioClip"; }

// Gives the extension with its dot, or "" unless 1 to 16 letters or digits follow the dot:
// "intro.mp4" gives ".mp4", "a.b-c" gives "". The result becomes part of a published file name.
std::string RawExtension(const std::filesystem::path& source) {
    std::string ext = source.extension().string();
    if (ext.size() < 2 || ext.size() > 17) return {};
    // isalnum is undefined for negative char values, hence the cast.
    for (char c : ext.substr(1))
        if (!std::isalnum(static_cast<unsigned char>(c))) return {};
    return ext;
}

bool WriteAll(const std::filesystem::path& file, const std::string& bytes, std::string& error) {
    if (!ContentFiles::WriteFileAtomic(file, bytes)) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace

std::string PackageBuilder::SourceFolderName(const std::string& package) {
    return "ResourceAsset" + (package == "Default" ? std::string() : package);
}

// Inverse of SourceFolderName: the bare prefix means "Default", "ResourceAssetDlc" gives "Dlc",
// and another start or an invalid rest gives "".
std::string PackageBuilder::PackageOfFolder(const std::string& folderName) {
    const std::string prefix = "ResourceAsset";
    if (folderName.rfind(prefix, 0) != 0) return {};
    std::string name = folderName.substr(prefix.size());
    if (name.empty()) return "Default";
    return ContentFiles::IsValidPackageName(name) ? name : std::string();
}

// Fixed width (8 digits, T, 6 digits, Z), so stamps sort as text in time order.
std::string PackageBuilder::UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// Builds one text from the scan in its own order and hashes it, so the same files scanned in the
// same order give the same digest in any run.
std::string PackageBuilder::ContentDigest(const ScanResult& scan) {
    std::string text = scan.package + (scan.raw ? "\nraw" : "") + "\n";
    for (const auto& b : scan.bundles) {
        text += "bundle " + b.name + "\n";
        for (size_t ai : b.assets) {
            const ScannedAsset& a = scan.assets[ai];
            std::string bytes;
            if (!ContentFiles::ReadFile(a.source, bytes)) return {};
            text += a.info.address + "\t" + a.info.path + "\t" + a.info.type + "\t" + a.name + "\t";
            for (const auto& t : a.info.tags) text += t + ",";
            text += "\t" + ContentFiles::Sha256Hex(bytes) + "\n";
        }
    }
    return ContentFiles::Sha256Hex(text).substr(0, 8);
}

// Sources are read and the manifest is validated before the first write, so an unreadable source
// or a rejected manifest leaves the folders as they were. Until then the finished bundles are held
// in memory.
std::string PackageBuilder::WritePackage(const ScanResult& scan, const std::string& version,
                                         const std::vector<std::filesystem::path>& serverDirs,
                                         const std::filesystem::path& builtinDir) {
    if (!ContentFiles::IsValidVersion(version)) return "version is not valid: " + version;
    PackageManifest manifest = scan.Manifest(version);
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    for (size_t bi = 0; bi < scan.bundles.size(); ++bi) {
        const ScannedBundle& b = scan.bundles[bi];
        std::string bytes;
        std::string ext;
        // A raw bundle is the plain bytes of its first asset under that asset's own extension;
        // at(0) throws if the bundle has no asset.
        if (b.raw) {
            const ScannedAsset& a = scan.assets[b.assets.at(0)];
            if (!ContentFiles::ReadFile(a.source, bytes)) return "cannot read " + a.source.string();
            ext = RawExtension(a.source);
        } else {
            BundleWriter w;
            for (size_t ai : b.assets) {
                const ScannedAsset& a = scan.assets[ai];
                std::string data;
                if (!ContentFiles::ReadFile(a.source, data)) return "cannot read " + a.source.string();
                w.Add(a.name, a.info.address, a.info.type, std::move(data), Compressible(a.info.type));
            }
            bytes = w.Build();
            ext = ".bundle";
        }
        // Matched to the scanned bundle by index, so scan.Manifest must keep the bundle order.
        // Equal bytes with the same extension get the same file name.
        BundleInfo& info = manifest.bundles[bi];
        info.sha256 = ContentFiles::Sha256Hex(bytes);
        info.file = info.sha256 + ext;
        info.size = static_cast<std::int64_t>(bytes.size());
        files.emplace_back(info.file, std::move(bytes));
    }
    // Has to come after the loop, which fills in file, size and hash.
    if (std::string err = manifest.Validate(); !err.empty()) return err;
    const std::string json = manifest.ToJson();
    // Hash of the exact text written to the .json file, so both must come from this one string.
    const std::string hash = ContentFiles::Sha256Hex(json);
    const std::string base = scan.package + "_" + version;
    nlohmann::ordered_json catalog;
    catalog["package"] = scan.package;
    catalog["version"] = version;
    catalog["files"] = nlohmann::ordered_json::array();
    for (const auto& b : manifest.bundles) catalog["files"].push_back({{"file", b.file}, {"size", b.size}, {"sha256", b.sha256}});
    std::vector<std::filesystem::path> dirs = serverDirs;
    if (!builtinDir.empty()) dirs.push_back(builtinDir);
    std::string error;
    for (const auto& dir : dirs) {
        if (!WriteAll(dir / (scan.package + ".version"), version + "\n", error) ||
            !WriteAll(dir / (base + ".json"), json, error) || !WriteAll(dir / (base + ".hash"), hash, error))
            return error;
        for (const auto& [name, bytes] : files)
            if (!WriteAll(dir / name, bytes, error)) return error;
    }
    // Only the built-in copy gets a catalog, written after the files it lists.
    if (!builtinDir.empty() && !WriteAll(builtinDir / "catalog.json", catalog.dump(1), error)) return error;
    return {};
}

std::string PackageBuilder::Build(const std::filesystem::path& src, const std::filesystem::path& out,
                                  const PackOptions& options, std::vector<std::string>* built) {
    std::error_code ec;
    if (!std::filesystem::is_directory(src, ec)) return "source folder not found: " + src.string();
    std::vector<std::pair<std::string, std::filesystem::path>> packages;
    for (const auto& e : std::filesystem::directory_iterator(src, ec))
        if (e.is_directory()) {
            std::string pkg = PackageOfFolder(e.path().filename().string());
            if (!pkg.empty()) packages.emplace_back(pkg, e.path());
        }
    if (ec) return "cannot read folder " + src.string();
    if (packages.empty()) return "no package folders (ResourceAsset...) in " + src.string();
    // Directory iteration has no fixed order; sorting by package name makes the build order
    // repeatable.
    std::sort(packages.begin(), packages.end());
    std::vector<ScanResult> scans;
    std::set<std::filesystem::path> attached;
    for (const auto& [pkg, dir] : packages) {
        scans.push_back(ContentScanner::Scan(pkg, dir));
        if (!scans.back().error.empty()) return scans.back().error;
        // Canonical paths let an attached root match its folder below even if the two are spelled
        // differently.
        for (const auto& a : scans.back().attachedRoots) attached.insert(std::filesystem::weakly_canonical(a, ec));
    }
    // Taken once, so packages built together share the stamp. With resVersion 3 a version reads
    // 3_{stamp}_{digest}.
    const std::string stamp = std::to_string(options.resVersion) + "_" + UtcStamp();
    for (size_t i = 0; i < packages.size(); ++i) {
        const auto& [pkg, dir] = packages[i];
        if (attached.count(std::filesystem::weakly_canonical(dir, ec))) continue;  // lives inside its host package
        std::string version = options.version;
        if (version.empty()) {
            const std::string digest = ContentDigest(scans[i]);
            if (digest.empty()) return "cannot read the files of " + pkg;
            version = stamp + "_" + digest;
        }
        const std::string line = pkg == "Default"
                                     ? std::to_string(options.appVersion) + "." + std::to_string(options.resVersion) + ".0.0"
                                     : options.dlcVersion;
        std::vector<std::filesystem::path> serverDirs;
        for (const auto& os : options.oses) serverDirs.push_back(out / "server" / os / pkg / line);
        if (std::string err = WritePackage(scans[i], version, serverDirs, out / "BuiltinContent" / pkg); !err.empty())
            return err;
        // Attached packages were skipped above and are not reported. After an error the list holds
        // the packages finished before it.
        if (built) built->push_back(pkg);
    }
    return {};
}

}  // namespace Engine::Package
