// Any bytes given to the bundle reader either parse or fail with "corrupt bundle"; reads stay in bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/package/BundleFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Engine::Package::BundleReader reader;
    std::string error;
    if (!reader.OpenMemory(std::string_view(reinterpret_cast<const char*>(data), size), error)) {
        if (error != "corrupt bundle") __builtin_trap();
        return 0;
    }
    std::string out;
    for (std::size_t i = 0; i < reader.entries().size(); ++i) {
        const auto& e = reader.entries()[i];
        if (reader.Read(i, out, error) && out.size() != e.rawSize) __builtin_trap();
    }
    return 0;
}
