/*
 * Turns marked-up UTF-8 into a flat list of code points, each with an index into a table of
 * distinct styles. The text is decoded first, then scanned with a stack of open tags, where each
 * entry holds the complete style inside its tag. An accepted tag sends out its own characters
 * flagged as markup, and a rejected one falls through to the plain text path, so the list has one
 * entry for each decoded code point either way.
 */
#include "platform/ui/text/RichTextParser.h"

#include <cstdlib>
#include <utility>

namespace Engine {

namespace {

enum class TagKind { Bold, Italic, Color, Size };

struct OpenTag {
    TagKind kind;
    TextStyle style;  // the style inside the tag
};

// An empty result means either empty input or a character outside ASCII; Parse takes both as no
// match.
std::string Lower(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) {
        if (c >= 0x80) return {};  // tags and their values are ASCII
        char ch = static_cast<char>(c);
        out.push_back(ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch);
    }
    return out;
}

// Clears ok on control or non-ASCII characters but never sets it, so an earlier failure sticks.
// The result counts only while ok holds.
std::string Ascii(std::u32string_view s, bool* ok) {
    std::string out;
    for (char32_t c : s) {
        if (c >= 0x80 || c < 0x20) *ok = false;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// A value without its quotes ("x" or 'x'); a lone or mismatched quote is malformed.
bool Unquote(std::string& v) {
    if (v.empty()) return false;
    const char q = v.front();
    if (q == '"' || q == '\'') {
        // The length test keeps a single quote character from serving as both its own opening and
        // closing quote.
        if (v.size() < 2 || v.back() != q) return false;
        v = v.substr(1, v.size() - 2);
    } else if (v.find('"') != std::string::npos || v.find('\'') != std::string::npos) {
        return false;
    }
    return true;
}

// Expects st to start as a copy of the enclosing style, since a percentage builds on its
// sizeScale.
bool ParseSize(const std::string& v, float base, TextStyle& st) {
    if (v.empty()) return false;
    char* end = nullptr;
    const float n = std::strtof(v.c_str(), &end);
    const std::string rest(end);
    // Written as !(n > 0) so that NaN is refused along with zero and negatives; infinity fails the
    // upper bound.
    if (end == v.c_str() || !(n > 0) || n > 1000) return false;
    if (rest == "%") {
        // Inside an absolute size the percentage is resolved at once: 50% in 40 gives 20.
        // Otherwise size stays 0 and the factors multiply, so 50% in 50% leaves a scale of 0.25
        // for the layout to apply to the font size.
        st.size = base > 0 ? base * n / 100.f : 0;
        st.sizeScale = base > 0 ? 1 : st.sizeScale * n / 100.f;
        return true;
    }
    if (!rest.empty() && rest != "px") return false;
    st.size = n;
    st.sizeScale = 1;
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Writes out only on success. Names must match exactly, in lower case.
bool RichTextParser::ParseColor(std::string_view t, Color& out) {
    static const std::pair<const char*, uint32_t> kNames[] = {
        {"aqua", 0x00ffffff},  {"black", 0x000000ff},     {"blue", 0x0000ffff},    {"brown", 0xa52a2aff},
        {"cyan", 0x00ffffff},  {"darkblue", 0x0000a0ff},  {"fuchsia", 0xff00ffff}, {"green", 0x008000ff},
        {"grey", 0x808080ff},  {"lightblue", 0xadd8e6ff}, {"lime", 0x00ff00ff},    {"magenta", 0xff00ffff},
        {"maroon", 0x800000ff}, {"navy", 0x000080ff},     {"olive", 0x808000ff},   {"orange", 0xffa500ff},
        {"purple", 0x800080ff}, {"red", 0xff0000ff},      {"silver", 0xc0c0c0ff},  {"teal", 0x008080ff},
        {"white", 0xffffffff}, {"yellow", 0xffff00ff},
    };
    uint32_t rgba = 0;
    if (!t.empty() && t[0] == '#') {
        std::string_view h = t.substr(1);
        if (h.size() != 3 && h.size() != 4 && h.size() != 6 && h.size() != 8) return false;
        std::string full;
        // Short forms double each digit: #f80 becomes ff8800, and the missing alpha then makes it
        // ff8800ff.
        if (h.size() <= 4) {
            for (char c : h) full += std::string(2, c);
        } else {
            full = std::string(h);
        }
        if (full.size() == 6) full += "ff";
        for (char c : full) {
            const int d = HexDigit(c);
            if (d < 0) return false;
            // Exactly eight digits arrive here, filling the 32 bits with red at the top.
            rgba = rgba << 4 | static_cast<uint32_t>(d);
        }
    } else {
        bool found = false;
        for (const auto& [name, v] : kNames)
            if (t == name) {
                rgba = v;
                found = true;
            }
        if (!found) return false;
    }
    out = Color((rgba >> 24 & 0xff) / 255.f, (rgba >> 16 & 0xff) / 255.f, (rgba >> 8 & 0xff) / 255.f,
                (rgba & 0xff) / 255.f);
    return true;
}

std::u32string RichTextParser::DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The leading bits give the length. A continuation byte, or a lead byte of 0xf8 and above,
        // gives 0 and is invalid.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1f) : len == 3 ? (b & 0x0f) : (b & 0x07);
        // A sequence cut off by the end of the input is refused before its missing bytes are read.
        bool ok = len > 0 && i + static_cast<size_t>(len) <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((c & 0xc0) != 0x80) ok = false;
            cp = cp << 6 | (c & 0x3f);
        }
        // The smallest code point allowed for each length, which refuses overlong forms: C0 80
        // decodes to 0, below the 0x80 needed for two bytes. Surrogates are refused as well.
        static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))) ok = false;
        if (!ok) {
            out.push_back(0xfffd);
            // Only one byte is skipped, so decoding picks up at the next valid lead byte. C0 80
            // therefore yields two replacement characters.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

ParsedText RichTextParser::Parse(std::string_view utf8, bool rich, bool sprites) {
    ParsedText out;
    out.styles.emplace_back();
    const std::u32string text = DecodeUtf8(utf8);
    out.chars.reserve(text.size());
    std::vector<OpenTag> stack;
    uint16_t current = 0;
    // Equal styles share one index, so the table grows with distinct styles and not with tags.
    // Indices are 16 bits wide; once the table is full, a new style keeps the current index.
    auto styleIndex = [&](const TextStyle& st) -> uint16_t {
        for (size_t i = 0; i < out.styles.size(); ++i)
            if (out.styles[i] == st) return static_cast<uint16_t>(i);
        if (out.styles.size() >= 0xffff) return current;
        out.styles.push_back(st);
        return static_cast<uint16_t>(out.styles.size() - 1);
    };
    size_t i = 0;
    while (i < text.size()) {
        // Stays npos for ordinary characters and when rich is off, which leads straight to the
        // text path.
        const size_t close = rich && text[i] == U'<' ? text.find(U'>', i + 1) : std::u32string::npos;
        // A tag spans '<' to the first '>' and holds no other '<'.
        if (close != std::u32string::npos && text.find(U'<', i + 1) > close) {
            const std::u32string_view body(text.data() + i + 1, close - i - 1);
            // Refers into out.styles, which styleIndex may reallocate, so it must not be read
            // after that call.
            const TextStyle& cur = out.styles[current];
            bool ok = true;
            int32_t sprite = -1;
            std::string lower = Lower(body);
            if (lower.empty()) ok = false;
            if (ok && lower[0] == '/') {
                const std::string name = lower.substr(1);
                // An unknown name ends up as Size here; the name test that follows rejects it.
                const TagKind kind = name == "b" ? TagKind::Bold : name == "i" ? TagKind::Italic
                                   : name == "color" ? TagKind::Color : TagKind::Size;
                // Only the innermost open tag can be closed, so a /b while an i is open inside the
                // b stays text.
                if ((name != "b" && name != "i" && name != "color" && name != "size") || stack.empty() ||
                    stack.back().kind != kind) {
                    ok = false;
                } else {
                    stack.pop_back();
                    // Returns to the style of the tag still open underneath, or to the plain
                    // style.
                    current = stack.empty() ? 0 : styleIndex(stack.back().style);
                }
            } else if (ok) {
                TextStyle st = cur;
                TagKind kind = TagKind::Bold;
                const size_t eq = lower.find('=');
                const std::string name = lower.substr(0, eq);
                std::string value;
                // Lower keeps the length, so eq indexes body too. Taking the value from body keeps
                // its case: COLOR=red is accepted, color=Red is not.
                if (eq != std::string::npos) value = Ascii(body.substr(eq + 1), &ok);
                if (name == "b" && eq == std::string::npos) {
                    st.bold = true;
                } else if (name == "i" && eq == std::string::npos) {
                    kind = TagKind::Italic;
                    st.italic = true;
                } else if (name == "color" && ok && Unquote(value)) {
                    kind = TagKind::Color;
                    ok = ParseColor(value, st.color);
                    // Set even if the colour failed, because st is dropped when ok is false.
                    st.hasColor = true;
                } else if (name == "size" && ok && Unquote(value)) {
                    kind = TagKind::Size;
                    ok = ParseSize(value, cur.size, st);
                } else if (sprites && lower.rfind("sprite ", 0) == 0) {
                    // <sprite name="x"> or <sprite name="x"/>
                    std::u32string_view rest = body.substr(7);
                    while (!rest.empty() && rest.front() == U' ') rest.remove_prefix(1);
                    // The slash goes before the trailing spaces, so "name=x/" and "name=x /" read
                    // the same.
                    if (!rest.empty() && rest.back() == U'/') rest.remove_suffix(1);
                    while (!rest.empty() && rest.back() == U' ') rest.remove_suffix(1);
                    std::string attr = Lower(rest.substr(0, std::min<size_t>(5, rest.size())));
                    if (attr != "name=") {
                        ok = false;
                    } else {
                        std::u32string_view v = rest.substr(5);
                        std::string n;
                        // Quotes are removed only as a matching pair. An unquoted name with a
                        // quote or space in it is rejected below.
                        bool quoted = v.size() >= 2 && (v.front() == U'"' || v.front() == U'\'') && v.back() == v.front();
                        if (quoted) v = v.substr(1, v.size() - 2);
                        for (char32_t c : v)
                            if (!quoted && (c == U'"' || c == U'\'' || c == U' ')) ok = false;
                        // The name is kept as UTF-8 (sprites may be named after any character).
                        for (char32_t c : v) {
                            if (c < 0x80) {
                                n.push_back(static_cast<char>(c));
                            } else if (c < 0x800) {
                                n.push_back(static_cast<char>(0xc0 | (c >> 6)));
                                n.push_back(static_cast<char>(0x80 | (c & 0x3f)));
                            } else if (c < 0x10000) {
                                n.push_back(static_cast<char>(0xe0 | (c >> 12)));
                                n.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
                                n.push_back(static_cast<char>(0x80 | (c & 0x3f)));
                            } else {
                                n.push_back(static_cast<char>(0xf0 | (c >> 18)));
                                n.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
                                n.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
                                n.push_back(static_cast<char>(0x80 | (c & 0x3f)));
                            }
                        }
                        if (n.empty()) ok = false;
                        // Stored only after all checks, so a rejected tag leaves no entry in the
                        // sprite list.
                        if (ok) {
                            sprite = static_cast<int32_t>(out.sprites.size());
                            out.sprites.push_back(std::move(n));
                        }
                    }
                } else {
                    ok = false;
                }
                // A sprite opens no scope: nothing is pushed, no closing tag is expected, and the
                // style stays as it was, which gives the sprite its size.
                if (ok && sprite < 0) {
                    stack.push_back({kind, st});
                    current = styleIndex(st);
                }
            }
            if (ok) {
                // The tag's characters stay in the list as markup, in the style around them.
                for (size_t k = i; k <= close; ++k)
                    out.chars.push_back({text[k], current, true, k == i ? sprite : -1});
                i = close + 1;
                continue;
            }
        }
        // A rejected '<' goes out alone and scanning resumes right behind it, so a tag starting at
        // the next character is still found.
        out.chars.push_back({text[i], current, false, -1});
        ++i;
    }
    // Tags left open need no closing; their style has simply run to the end.
    return out;
}

}  // namespace Engine
