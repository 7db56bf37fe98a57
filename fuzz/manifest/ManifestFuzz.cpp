// Input: a version text, a line feed, a manifest. Any bytes either parse into a manifest that keeps every rule
// (sizes in range, sums under the cap, indexes in range) and survives its own round trip, or fail with a reason.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/package/ContentFiles.h"
#include "platform/package/PackageManifest.h"

using Engine::Package::ContentFiles;
using Engine::Package::PackageManifest;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto cut = input.find('\n');
    const std::string version = input.substr(0, cut);
    const std::string text = cut == std::string::npos ? std::string() : input.substr(cut + 1);
    if (!ContentFiles::IsValidVersion(version)) return 0;
    std::string error;
    auto m = PackageManifest::Parse(text, "Default", version, error);
    if (!m) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    std::int64_t total = 0;
    for (const auto& b : m->bundles) {
        if (b.size < 0 || b.size > PackageManifest::kMaxBundleBytes) __builtin_trap();
        total += b.size;
        if (total > PackageManifest::kMaxTotalBytes) __builtin_trap();
    }
    for (size_t i = 0; i < m->assets.size(); ++i)
        if (m->assets[i].bundle < 0 || static_cast<size_t>(m->assets[i].bundle) >= m->bundles.size() ||
            m->FindAsset(m->assets[i].address) != static_cast<int>(i))
            __builtin_trap();
    auto again = PackageManifest::Parse(m->ToJson(), "Default", version, error);
    if (!again || again->bundles.size() != m->bundles.size() || again->assets.size() != m->assets.size()) __builtin_trap();
    return 0;
}
