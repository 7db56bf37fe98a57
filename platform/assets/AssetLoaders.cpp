/*
 * Keeps a process-wide list of asset loaders, filled by Register and searched by Find, whose
 * result points into that list and so holds only until the next Register.
 */
#include "platform/assets/AssetLoaders.h"

#include <algorithm>

#include "platform/core/TypeInfo.h"

namespace Engine {
namespace {
std::vector<AssetLoaders::Entry>& Entries() {
    static std::vector<AssetLoaders::Entry> e;
    return e;
}
}  // namespace

void AssetLoaders::Register(const TypeInfo& type, std::vector<std::string> extensions, Loader loader) {
    Entries().push_back({&type, std::move(extensions), std::move(loader)});
}

const AssetLoaders::Entry* AssetLoaders::Find(const TypeInfo& wanted, const std::string& extension) {
    const Entry* any = nullptr;
    for (const Entry& e : Entries()) {
        if (!e.type->IsSubclassOf(wanted)) continue;
        if (e.extensions.empty()) {
            // The first any-file loader is only a fallback: a later entry naming the extension
            // still wins.
            if (!any) any = &e;
        } else if (std::find(e.extensions.begin(), e.extensions.end(), extension) != e.extensions.end()) {
            return &e;
        }
    }
    return any;
}

}  // namespace Engine
