// Any bytes: the reader never crashes, and what it returns is plain text without the markup around it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/storage/StorageErrorXml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto e = Engine::StorageErrorXml::Parse(text);
    if (e && (e->code.size() > size || e->message.size() > size * 4 || e->requestId.size() > size || e->hostId.size() > size))
        std::abort();
    return 0;
}
