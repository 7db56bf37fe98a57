/*
 * Maps asset keys to files under one root folder and loads them through the matching AssetLoaders
 * entry. ResolveAsset finds the file, returns the cached asset if it is still alive, and otherwise
 * reads the bytes and runs the loader. A loader may call back into ResolveAsset for assets its
 * file names, so the ids being loaded are kept in mLoading to stop cycles. The resolver owns what
 * it loads.
 */
#include "platform/assets/FolderAssetResolver.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/assets/AssetLoaders.h"
#include "platform/core/TypeInfo.h"

namespace Engine {
namespace fs = std::filesystem;

namespace {
std::string LowerExtension(const fs::path& p) {
    std::string e = p.extension().string();
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return e;
}
}  // namespace

FolderAssetResolver::FolderAssetResolver(fs::path root) : mRoot(std::move(root)) {}
FolderAssetResolver::~FolderAssetResolver() = default;

bool FolderAssetResolver::IsSafeKey(std::string_view key) {
    if (key.empty() || key.front() == '/') return false;
    if (key.find('\\') != std::string_view::npos || key.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    // Runs once more when a slash ends the key: "a/" leaves start at 2, equal to the size, and the
    // empty last segment is refused.
    while (start <= key.size()) {
        size_t end = key.find('/', start);
        if (end == std::string_view::npos) end = key.size();
        std::string_view seg = key.substr(start, end - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        start = end + 1;
    }
    return true;
}

std::optional<fs::path> FolderAssetResolver::FindFile(std::string_view key, const TypeInfo& type,
                                                       std::string& error) const {
    if (!IsSafeKey(key)) {
        error = "not a valid asset key";
        return std::nullopt;
    }
    std::error_code ec;
    fs::path exact = mRoot / std::string(key);
    if (fs::is_regular_file(exact, ec) && AssetLoaders::Find(type, LowerExtension(exact))) return exact;
    // "name" also finds "name.ext".
    fs::path dir = exact.parent_path();
    // The dot keeps the match whole: "menu" finds "menu.json" but not "menubar.json".
    std::string stem = exact.filename().string() + ".";
    std::vector<fs::path> candidates;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string fn = it->path().filename().string();
        if (fn.size() > stem.size() && fn.compare(0, stem.size(), stem) == 0 && it->is_regular_file(ec))
            candidates.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes the choice among several matches repeatable.
    std::sort(candidates.begin(), candidates.end());
    for (const fs::path& c : candidates)
        if (AssetLoaders::Find(type, LowerExtension(c))) return c;
    error = candidates.empty() ? "no such file" : "no loader for " + type.name() + " fits the file";
    return std::nullopt;
}

Object* FolderAssetResolver::ResolveAsset(std::string_view key, const TypeInfo& type, std::string& error) {
    auto file = FindFile(key, type, error);
    if (!file) return nullptr;
    const AssetLoaders::Entry* loader = AssetLoaders::Find(type, LowerExtension(*file));
    // Built from the file found and the loader's type, so "menu" and "menu.json", or a request for
    // a base type that picks the same loader, share one object.
    const std::string id = file->string() + "\n" + loader->type->fullName();
    if (auto it = mLoaded.find(id); it != mLoaded.end()) {
        if (IsAlive(it->second.get())) return it->second.get();
        mLoaded.erase(it);
    }
    if (std::find(mLoading.begin(), mLoading.end(), id) != mLoading.end()) {
        error = "the asset refers to itself (a cycle of assets)";
        return nullptr;
    }
    std::error_code ec;
    uintmax_t size = fs::file_size(*file, ec);
    if (ec || size > kMaxFileBytes) {
        error = ec ? "cannot read: " + ec.message() : "file too large";
        return nullptr;
    }
    std::ifstream in(*file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    // A file that failed to open stops here. An empty one passes, since the insertion above sets
    // failbit on ss, not on in.
    if (!in && !in.eof()) {
        error = "cannot read the file";
        return nullptr;
    }
    std::string name = file->filename().string();
    // Only the last extension goes: "menu.v2.json" becomes "menu.v2". A name whose only dot comes
    // first is kept whole.
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    mLoading.push_back(id);
    std::unique_ptr<Asset> asset;
    try {
        asset = loader->loader(name, ss.str(), std::string(key), *this, error);
    } catch (...) {
        // Without this, a later try at the same file would be taken for a cycle.
        mLoading.pop_back();
        throw;
    }
    mLoading.pop_back();
    if (!asset) return nullptr;
    Asset* raw = asset.get();
    mLoaded[id] = std::move(asset);
    return raw;
}

void FolderAssetResolver::UnloadAll() {
    for (auto& [id, a] : mLoaded)
        if (a) Object::DestroyImmediate(a.get());
    mLoaded.clear();
}

}  // namespace Engine
