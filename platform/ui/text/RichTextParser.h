#pragma once
// Rich-text markup: <b> <i> <color=…> <size=…> and, where sprites are allowed, <sprite name="x">. Tags must nest;
// anything that is not a well-formed tag stays text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace Engine {

struct TextStyle {
    bool bold = false;
    bool italic = false;
    bool hasColor = false;  // else the graphic's colour
    Color color;
    float size = 0;  // pixels; 0 = the text's own size
    float sizeScale = 1;  // a percent size of the enclosing size
    bool operator==(const TextStyle&) const = default;
};

struct ParsedChar {
    char32_t code = 0;
    uint16_t style = 0;
    bool markup = false;  // a character of a tag: it takes no room and draws nothing
    int32_t sprite = -1;  // the sprite tag this character stands for (its '<'), else -1
};

struct ParsedText {
    std::vector<ParsedChar> chars;  // one per code point of the source, tags included
    std::vector<TextStyle> styles;  // styles[0] is the plain style
    std::vector<std::string> sprites;
};

class RichTextParser {
public:
    // UTF-8 in; invalid bytes read as U+FFFD. Without `rich` every character is text.
    static ParsedText Parse(std::string_view utf8, bool rich, bool sprites);
    static std::u32string DecodeUtf8(std::string_view utf8);
    // "#RGB", "#RRGGBB", "#RRGGBBAA" or a colour name.
    static bool ParseColor(std::string_view text, Color& out);
};

}  // namespace Engine
