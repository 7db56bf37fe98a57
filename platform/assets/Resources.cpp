/*
 * Serves built-in assets through one resolver over a folder, created on first use and held in a
 * function-local static. Loads, unloads and root queries go to that one instance until SetRootPath
 * replaces it.
 */
#include "platform/assets/Resources.h"

#include <cstdlib>
#include <memory>

namespace Engine {
namespace fs = std::filesystem;

namespace {
fs::path DefaultRoot() {
    if (const char* env = std::getenv("HUB_RESOURCES"); env && *env) return env;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (const fs::path& p : {exe.parent_path() / "resources", exe.parent_path().parent_path() / "resources"})
            if (fs::is_directory(p, ec)) return p;
    }
    return fs::current_path(ec) / "resources";
}

std::unique_ptr<FolderAssetResolver>& Current() {
    static std::unique_ptr<FolderAssetResolver> r;
    return r;
}
}  // namespace

FolderAssetResolver& Resources::resolver() {
    auto& r = Current();
    if (!r) r = std::make_unique<FolderAssetResolver>(DefaultRoot());
    return *r;
}

fs::path Resources::rootPath() { return resolver().root(); }

void Resources::SetRootPath(fs::path root) {
    // Unloading comes first, while the resolver that loaded the assets still exists.
    UnloadAll();
    Current() = std::make_unique<FolderAssetResolver>(std::move(root));
}

void Resources::UnloadAll() {
    // Goes through Current(), not resolver(), so unloading before first use creates no resolver.
    if (auto& r = Current()) r->UnloadAll();
}

Object* Resources::Load(std::string_view path, const TypeInfo& type) {
    std::string error;
    return resolver().ResolveAsset(path, type, error);
}

}  // namespace Engine
