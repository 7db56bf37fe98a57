// Any text given to the shader parser either gives a named shader with passes or fails with "line N: ...".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/render/Shader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto shader = Engine::Shader::Parse(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (!shader) {
        if (error.rfind("line ", 0) != 0) __builtin_trap();
        return 0;
    }
    if (shader->passCount() < 1) __builtin_trap();
    for (const auto& p : shader->properties())
        if (!shader->HasProperty(p.name) || !shader->FindProperty(p.id)) __builtin_trap();
    return 0;
}
