// Any text given to the skeleton reader either parses into consistent data or fails with a message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/skeleton/SkeletonData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto atlas = Engine::Atlas::Parse("page a.png 64 64\nregion hand 0 0 16 16\nregion body 16 0 16 16\n", nullptr);
    std::string error;
    auto d = Engine::SkeletonData::Parse(std::string_view(reinterpret_cast<const char*>(data), size), atlas.get(), &error);
    if (!d) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    for (std::size_t i = 0; i < d->bones.size(); ++i)
        if (d->bones[i].parent >= static_cast<int>(i)) __builtin_trap();  // parents come first
    for (const auto& s : d->slots)
        if (s.bone < 0 || s.bone >= static_cast<int>(d->bones.size())) __builtin_trap();
    return 0;
}
