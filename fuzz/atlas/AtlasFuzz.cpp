// Any text given to the atlas reader either parses into regions inside their pages or fails with a message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/skeleton/SkeletonData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto a = Engine::Atlas::Parse(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (!a) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    for (const auto& r : a->regions) {
        const auto& p = a->pages.at(static_cast<std::size_t>(r.page));
        if (r.x < 0 || r.y < 0 || static_cast<long long>(r.x) + r.width > p.width || static_cast<long long>(r.y) + r.height > p.height)
            __builtin_trap();
    }
    return 0;
}
