/*
 * Turns a package's source folder into an ordered list of assets grouped into bundles, or stops at
 * the first error. Scan reads the optional bundles.json, walks the own root and then the attached
 * ones, gives the files it keeps a type, address and bundle, sorts them, rejects duplicate
 * addresses and finally regroups them bundle by bundle. Data assets must name a type from a
 * shared, mutex-guarded set, so further types have to be registered before the scan. Manifest then
 * copies a finished result into a package manifest.
 */
#include "platform/package/ContentScanner.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

#include "platform/package/ContentFiles.h"

namespace Engine::Package {
namespace {

std::mutex gTypesMutex;
std::set<std::string>& DataTypes() {
    static std::set<std::string> types{"AllLanguage", "DlcManifest"};
    return types;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Rule {
    std::string folder, bundle;
    std::vector<std::string> tags;
};

struct Root {
    std::string prefix;            // address prefix
    std::string bundlePrefix;      // "" for the own root, "{attach}_" for attached ones
    std::filesystem::path dir;
};

// The slash test keeps folder "ui" from claiming "ui2/a.png"; it matches "ui/a.png" and deeper
// files.
bool UnderFolder(const std::string& rel, const std::string& folder) {
    return rel.size() > folder.size() && rel.compare(0, folder.size(), folder) == 0 && rel[folder.size()] == '/';
}

}  // namespace

std::string ContentScanner::TypeOf(const std::string& fileName, std::string& suffix) {
    static const std::pair<const char*, const char*> table[] = {
        {".prefab.json", "Template"}, {".scene.json", "Scene"},   {".asset.json", "Data"},
        {".mat.json", "Material"},    {".anim.json", "AnimationClip"}, {".png", "Texture"},
        {".jpg", "Texture"},          {".jpeg", "Texture"},       {".wav", "AudioClip"},
        {".ogg", "AudioClip"},        {".controller.json", "AnimatorController"}, {".shader", "Shader"}};
    const std::string lower = Lower(fileName);
    for (const auto& [suf, type] : table)
        if (EndsWith(lower, suf) && lower.size() > std::char_traits<char>::length(suf)) {
            // Matching ignores case, but the suffix is cut from the original name:
            // "Hero.PREFAB.json" gives ".PREFAB.json", so it is still the exact tail of the
            // caller's path.
            suffix = fileName.substr(fileName.size() - std::char_traits<char>::length(suf));
            return type;
        }
    auto dot = fileName.rfind('.');
    // Unlisted extensions lose only their last part: "a.b.txt" gives ".txt". A leading dot does
    // not count as the start of an extension.
    suffix = (dot == std::string::npos || dot == 0) ? std::string() : fileName.substr(dot);
    return "TextAsset";
}

void ContentScanner::RegisterDataType(const std::string& name) {
    std::lock_guard lock(gTypesMutex);
    DataTypes().insert(name);
}

bool ContentScanner::IsDataType(const std::string& name) {
    std::lock_guard lock(gTypesMutex);
    return DataTypes().count(name) > 0;
}

PackageManifest ScanResult::Manifest(const std::string& version) const {
    PackageManifest m;
    m.package = package;
    m.version = version;
    // Assets refer to bundles by position, so the bundle order must be copied unchanged.
    for (const auto& b : bundles) {
        BundleInfo bi;
        bi.name = b.name;
        bi.raw = b.raw;
        m.bundles.push_back(bi);
    }
    for (const auto& a : assets) m.assets.push_back(a.info);
    m.Index();
    return m;
}

// Callers must check error first: on failure the result may already hold the package name, raw
// flag, attached roots or some assets.
ScanResult ContentScanner::Scan(const std::string& package, const std::filesystem::path& root) {
    ScanResult r;
    r.package = package;
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        r.error = "source folder not found: " + root.string();
        return r;
    }
    std::vector<Rule> rules;
    std::vector<std::string> order;
    std::vector<Root> roots{{package, "", root}};
    const auto config = root / "bundles.json";
    if (std::filesystem::exists(config, ec)) {
        std::string text;
        if (!ContentFiles::ReadFile(config, text)) {
            r.error = "cannot read " + config.string();
            return r;
        }
        try {
            auto j = nlohmann::json::parse(text);
            r.raw = j.value("raw", false);
            if (j.contains("bundles"))
                for (const auto& b : j.at("bundles"))
                    rules.push_back({b.at("folder").get<std::string>(), b.at("bundle").get<std::string>(),
                                     b.value("tags", std::vector<std::string>{})});
            if (j.contains("order")) order = j.at("order").get<std::vector<std::string>>();
            if (j.contains("attach"))
                for (const auto& [name, dir] : j.at("attach").items()) {
                    // The name becomes a prefix of both addresses and bundle names. The throw is
                    // caught below and reported with the config path.
                    if (!ContentFiles::IsValidPackageName(name)) throw std::runtime_error("bad attach name " + name);
                    // The json object iterates in key order, so attached roots get their indexes
                    // by name. Parent steps are folded in: root "pkg/a" with "../b" gives "pkg/b".
                    roots.push_back({name, name + "_", (root / dir.get<std::string>()).lexically_normal()});
                    r.attachedRoots.push_back(roots.back().dir);
                }
        } catch (const std::exception& e) {
            r.error = config.string() + ": " + e.what();
            return r;
        }
    }
    // Every script (a "Lua"-tagged rule, in any root) goes into one bundle: the first such rule's.
    std::string scriptBundle;
    // Must run before the sort below, because "first" means config order here.
    for (const auto& ru : rules)
        if (std::find(ru.tags.begin(), ru.tags.end(), "Lua") != ru.tags.end()) {
            scriptBundle = ru.bundle;
            break;
        }
    // Longest folder rule first.
    std::stable_sort(rules.begin(), rules.end(), [](const Rule& a, const Rule& b) { return a.folder.size() > b.folder.size(); });

    struct Found {
        ScannedAsset asset;
        std::string bundle, rel;
        std::string orderKey;  // rel for the own root, "{attach}/{rel}" for attached ones
        size_t rootIndex;
        std::vector<std::string> tags;
    };
    std::vector<Found> found;
    for (size_t ri = 0; ri < roots.size(); ++ri) {
        const Root& rt = roots[ri];
        if (!std::filesystem::is_directory(rt.dir, ec)) {
            r.error = "attached folder not found: " + rt.dir.string();
            return r;
        }
        std::vector<std::filesystem::path> files;
        for (auto it = std::filesystem::recursive_directory_iterator(rt.dir, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            const std::string fname = it->path().filename().string();
            if (!fname.empty() && fname[0] == '.') {
                // Dot folders are skipped with their whole contents; without this the walk would
                // still descend into them.
                if (it->is_directory()) it.disable_recursion_pending();
                continue;
            }
            if (it->is_regular_file()) files.push_back(it->path());
        }
        // A failed open or step also ends the loop, so the error has to be told apart from a
        // normal finish here.
        if (ec) {
            r.error = "cannot read folder " + rt.dir.string() + ": " + ec.message();
            return r;
        }
        for (const auto& f : files) {
            std::string rel = f.lexically_relative(rt.dir).generic_string();
            // Only the own root's top-level config is left out; a file of that name elsewhere is
            // an ordinary asset.
            if (ri == 0 && rel == "bundles.json") continue;
            if (!ContentFiles::IsSafeRelativePath(rel)) {
                r.error = "unusable file name: " + f.string();
                return r;
            }
            Found fd;
            fd.rel = rel;
            fd.orderKey = ri == 0 ? rel : rt.prefix + "/" + rel;
            fd.rootIndex = ri;
            std::string suffix;
            fd.asset.info.type = TypeOf(f.filename().string(), suffix);
            fd.asset.info.path = rel;
            // The suffix is the tail of rel, so package "game" and "ui/Main.prefab.json" give
            // address "game/ui/Main".
            fd.asset.info.address = rt.prefix + "/" + rel.substr(0, rel.size() - suffix.size());
            std::string fname = f.filename().string();
            fd.asset.name = fname.substr(0, fname.size() - suffix.size());
            fd.asset.source = f;
            const Rule* rule = nullptr;
            for (const auto& ru : rules)
                if (UnderFolder(rel, ru.folder)) {
                    rule = &ru;
                    break;
                }
            if (r.raw) {
                // Raw mode makes each file its own bundle, named by its path, and leaves rules and
                // tags unused.
                fd.bundle = rt.bundlePrefix + rel;
            } else if (rule) {
                const bool script = std::find(rule->tags.begin(), rule->tags.end(), "Lua") != rule->tags.end();
                // scriptBundle carries no attach prefix, so scripts from all roots meet in one
                // bundle.
                fd.bundle = script ? scriptBundle : rt.bundlePrefix + rule->bundle;
                fd.tags = rule->tags;
            } else {
                auto slash = rel.find('/');
                // Without a rule the top folder names the bundle: "ui/a.png" goes to "ui" and
                // "a.png" to "root". In a root attached as dlc they go to "dlc_ui" and "dlc_root".
                fd.bundle = rt.bundlePrefix + (slash == std::string::npos ? std::string("root") : rel.substr(0, slash));
            }
            fd.asset.info.tags = fd.tags;
            if (fd.asset.info.type == "Data") {
                std::string text;
                if (!ContentFiles::ReadFile(f, text)) {
                    r.error = "cannot read " + f.string();
                    return r;
                }
                std::string type;
                try {
                    type = nlohmann::json::parse(text).at("$type").get<std::string>();
                } catch (const std::exception&) {
                    r.error = "data asset without \"$type\": " + f.string();
                    return r;
                }
                if (!IsDataType(type)) {
                    r.error = "unknown data type '" + type + "': " + f.string();
                    return r;
                }
            }
            found.push_back(std::move(fd));
        }
    }
    // Byte-wise path order per root, roots in declaration order; explicit `order` entries first.
    std::unordered_map<std::string, size_t> rank;
    // emplace keeps the first position if an entry is listed twice; entries matching no file have
    // no effect.
    for (size_t i = 0; i < order.size(); ++i) rank.emplace(order[i], i);
    // Directory iteration order is unspecified, so this sort is what makes results repeatable.
    // With order ["b.lua"], files a.lua, b.lua and c.lua come out as b, a, c.
    std::stable_sort(found.begin(), found.end(), [&](const Found& a, const Found& b) {
        auto ra = rank.find(a.orderKey), rb = rank.find(b.orderKey);
        bool ha = ra != rank.end(), hb = rb != rank.end();
        if (ha != hb) return ha;
        if (ha) return ra->second < rb->second;
        if (a.rootIndex != b.rootIndex) return a.rootIndex < b.rootIndex;
        return a.rel < b.rel;
    });
    std::map<std::string, std::string> seen;  // address -> source
    for (const auto& f : found) {
        // Addresses lose their suffix, so "a.png" and "a.jpg" in one folder collide.
        auto [it, fresh] = seen.emplace(f.asset.info.address, f.asset.source.string());
        if (!fresh) {
            r.error = "duplicate address " + f.asset.info.address + ": " + it->second + " and " + f.asset.source.string();
            return r;
        }
    }
    // Bundles in order of first appearance.
    std::unordered_map<std::string, size_t> bundleIndex;
    // The pointers stay valid because found is neither sorted nor grown after this point.
    std::vector<std::vector<const Found*>> members;
    for (const auto& f : found) {
        // The current count is the index a new bundle is about to get; for a known name emplace
        // changes nothing.
        auto [it, fresh] = bundleIndex.emplace(f.bundle, r.bundles.size());
        if (fresh) {
            ScannedBundle b;
            b.name = f.bundle;
            b.raw = r.raw;
            // A bundle takes its tags from its first file.
            b.tags = f.tags;
            r.bundles.push_back(b);
            members.emplace_back();
        }
        members[it->second].push_back(&f);
    }
    for (size_t bi = 0; bi < r.bundles.size(); ++bi) {
        const bool lua = std::find(r.bundles[bi].tags.begin(), r.bundles[bi].tags.end(), "Lua") != r.bundles[bi].tags.end();
        for (const Found* f : members[bi]) {
            if (lua && f->asset.info.type != "TextAsset") {
                r.error = "script bundle holds a non-text asset: " + f->asset.source.string();
                return r;
            }
            ScannedAsset a = f->asset;
            a.info.bundle = static_cast<int>(bi);
            // Recorded before the push, so it is the index the asset is about to take. Files A
            // (ui), B (fx), C (ui) end up as A, C, B with bundle indexes 0, 0, 1.
            r.bundles[bi].assets.push_back(r.assets.size());
            r.assets.push_back(std::move(a));
        }
    }
    return r;
}

}  // namespace Engine::Package
