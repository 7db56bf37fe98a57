// Any bytes either read into a graph whose root exists and whose every reference resolves, or fail with an offset;
// a graph that reads maps to path records or fails with an offset too. The bytes are also tried as a path file.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "HUD/Games/Zururi/BallPathFile.h"
#include "platform/nrbf/Reader.h"

using namespace Engine::Nrbf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    // The same bytes as a path file: an LZ4 block.
    if (!Tarvik::BallPathFile::ReadFile(std::span(data, size), error) && error.empty()) __builtin_trap();
    auto g = Reader::Read(std::span(data, size), error);
    if (!g) {
        if (error.find(" at offset ") == std::string::npos) __builtin_trap();
        return 0;
    }
    if (!g->Root()) __builtin_trap();
    for (const auto& o : g->objects) {
        if (o.kind == Object::Kind::Class && !g->ClassOf(o)) __builtin_trap();
        for (const auto& v : o.values) {
            if (v.kind == Value::Kind::Ref && !g->Find(v.number)) __builtin_trap();
            if (v.kind == Value::Kind::Inline) {
                if (v.number < 0 || static_cast<std::size_t>(v.number) + 3 > g->inlines.size()) __builtin_trap();
                const InlineRecord r = g->Inline(v);
                if (r.id >= 0 || r.classIndex < 0 || static_cast<std::size_t>(r.classIndex) >= g->classes.size()) __builtin_trap();
            }
        }
    }
    auto root = Tarvik::BallPathFile::Deserialize(std::span(data, size), error);
    if (root) {
        if (const auto* all = std::get_if<AllPathInfo>(&*root)) Tarvik::BallPathFile::CheckContract(*all);
    } else if (error.find(" at offset ") == std::string::npos) {
        __builtin_trap();
    }
    return 0;
}
