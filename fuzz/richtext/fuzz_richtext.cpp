// libFuzzer target: any bytes as rich text, parsed and laid out (wrapped in a narrow rect, both directions).
#include <cstdint>
#include <string>

#include "platform/core/Debug.h"
#include "platform/ui/text/RichTextParser.h"
#include "platform/ui/text/TextGenerator.h"

using namespace Engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (Debug::SetStderrEnabled(false), true);
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ParsedText parsed = RichTextParser::Parse(text, true, true);
    if (parsed.chars.size() != RichTextParser::DecodeUtf8(text).size()) __builtin_trap();
    for (const ParsedChar& c : parsed.chars)
        if (c.style >= parsed.styles.size() || c.sprite >= static_cast<int32_t>(parsed.sprites.size())) __builtin_trap();
    if (size > 2000) return 0;  // layout is slower: keep the inputs it gets short
    TextGenerationSettings s;
    s.fontSize = 16;
    s.sprites = true;
    s.rect = {0, 0, 80, 40};
    s.rightToLeft = size % 2 == 1;
    s.spriteAspect = [](const std::string& name) { return name.size() % 3 == 0 ? 0.f : 1.5f; };
    TextGenerator g;
    g.Populate(text, s);
    if (g.quads().size() < parsed.chars.size()) __builtin_trap();
    return 0;
}
