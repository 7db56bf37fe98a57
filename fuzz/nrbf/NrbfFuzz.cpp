// Any bytes either read into a graph whose root exists and whose every reference resolves, or fail with an offset.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/nrbf/Reader.h"

using namespace Engine::Nrbf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto g = Reader::Read(std::span(data, size), error);
    if (!g) {
        if (error.find(" at offset ") == std::string::npos) __builtin_trap();
        return 0;
    }
    if (!g->Root()) __builtin_trap();
    for (const auto& o : g->objects) {
        if (o.kind == Object::Kind::Class && !g->ClassOf(o)) __builtin_trap();
        for (const auto& v : o.values)
            if (v.kind == Value::Kind::Ref && !g->Find(v.number)) __builtin_trap();
    }
    return 0;
}
