/*
 * Reads the fields of a storage error document with a small forward-only XML reader. Parse skips
 * the prolog, requires an Error root and then walks its direct children, while Reader keeps the
 * position in the text and Decode resolves entities. Each successful read leaves the position just
 * after what it consumed, so the calls must follow document order. Malformed input inside the root
 * yields nullopt, not a partly filled record.
 */
#include "platform/storage/StorageErrorXml.h"

#include <cstdint>

#include "platform/core/Utf8.h"

namespace Engine {
namespace {

// Bounds the recursion of Content, so deeply nested input fails instead of using up the stack.
constexpr size_t kMaxDepth = 32;

// A reference to code point 0 becomes U+FFFD, so no NUL byte enters the text.
void AppendXmlChar(std::string& out, std::uint32_t cp) { AppendUtf8(out, cp == 0 ? 0xFFFD : cp); }

// Character data with the five named entities and numeric references decoded; unknown ones stay as written.
std::string Decode(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        size_t semi = s.find(';', i);
        // A ';' more than 12 characters away does not count as the end of an entity; the '&' is
        // then plain text, and scanning goes on right after it.
        if (semi == std::string_view::npos || semi - i > 12) {
            out += '&';
            continue;
        }
        std::string_view ent = s.substr(i + 1, semi - i - 1);
        std::string rep;
        if (ent == "lt") rep = "<";
        else if (ent == "gt") rep = ">";
        else if (ent == "amp") rep = "&";
        else if (ent == "quot") rep = "\"";
        else if (ent == "apos") rep = "'";
        else if (ent.size() > 1 && ent[0] == '#') {
            const bool hex = ent[1] == 'x' || ent[1] == 'X';
            std::string_view digits = ent.substr(hex ? 2 : 1);
            std::uint32_t cp = 0;
            bool ok = !digits.empty();
            // "&#x41;" leaves the digits "41", and 4 * 16 + 1 = 65 gives "A".
            for (char c : digits) {
                int d = c >= '0' && c <= '9' ? c - '0'
                        : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                      : -1;
                // Testing the range before multiplying keeps cp from wrapping around 32 bits on
                // long digit runs.
                if (d < 0 || cp > 0x10FFFF) {
                    ok = false;
                    break;
                }
                cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
            }
            if (ok) AppendXmlChar(rep, cp);
        }
        // Unknown entity: only the '&' is written, and the loop copies the remaining characters
        // unchanged.
        if (rep.empty()) {
            out += '&';
            continue;
        }
        out += rep;
        i = semi;
    }
    return out;
}

struct Reader {
    std::string_view s;
    size_t pos = 0;

    bool StartsWith(std::string_view p) const { return s.substr(pos, p.size()) == p; }
    bool Skip(std::string_view open, std::string_view close) {
        if (!StartsWith(open)) return false;
        size_t end = s.find(close, pos + open.size());
        // A construct that never closes swallows the rest of the input, and the caller then finds
        // no more elements.
        pos = end == std::string_view::npos ? s.size() : end + close.size();
        return true;
    }
    // Declarations, processing instructions, comments and blanks before the next element or text.
    void SkipMisc() {
        while (pos < s.size()) {
            if (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\r' || s[pos] == '\n') ++pos;
            else if (!Skip("<?", "?>") && !Skip("<!--", "-->") && !Skip("<!", ">")) break;
        }
    }
    // At '<': reads "<name attrs>" or "<name/>"; false when malformed.
    bool OpenTag(std::string& name, bool& empty) {
        if (pos >= s.size() || s[pos] != '<') return false;
        size_t end = s.find('>', pos);
        if (end == std::string_view::npos) return false;
        std::string_view tag = s.substr(pos + 1, end - pos - 1);
        empty = !tag.empty() && tag.back() == '/';
        // The slash goes before the name is cut out, so "<Code/>" gives "Code".
        if (empty) tag.remove_suffix(1);
        size_t n = tag.find_first_of(" \t\r\n");
        name = std::string(tag.substr(0, n));
        // Closing tags and declarations are refused here, with pos still unmoved.
        if (name.empty() || name[0] == '/' || name[0] == '!' || name[0] == '?') return false;
        pos = end + 1;
        return true;
    }
    // Text up to the matching close of `name`, nested elements skipped; false when it never closes.
    bool Content(const std::string& name, std::string& text, size_t depth) {
        // Parse starts at depth 1 and each nested element adds one.
        if (depth > kMaxDepth) return false;
        while (pos < s.size()) {
            size_t lt = s.find('<', pos);
            if (lt == std::string_view::npos) return false;
            text += Decode(s.substr(pos, lt - pos));
            pos = lt;
            if (StartsWith("</")) {
                size_t end = s.find('>', pos);
                if (end == std::string_view::npos) return false;
                std::string_view closing = s.substr(pos + 2, end - pos - 2);
                while (!closing.empty() && (closing.back() == ' ' || closing.back() == '\t')) closing.remove_suffix(1);
                pos = end + 1;
                // A closing tag with another name fails the whole parse.
                return closing == name;
            }
            if (StartsWith("<![CDATA[")) {
                size_t end = s.find("]]>", pos + 9);
                if (end == std::string_view::npos) return false;
                // CDATA is copied without decoding, so "&lt;" inside it stays as four characters.
                text += std::string(s.substr(pos + 9, end - pos - 9));
                pos = end + 3;
                continue;
            }
            if (Skip("<!--", "-->") || Skip("<?", "?>")) continue;
            std::string child, ignored;
            bool empty = false;
            if (!OpenTag(child, empty)) return false;
            // The child's text goes to a throwaway string: "<Message>a<b>x</b>c</Message>" gives
            // "ac".
            if (!empty && !Content(child, ignored, depth + 1)) return false;
        }
        return false;
    }
};

}  // namespace

std::optional<StorageErrorXml> StorageErrorXml::Parse(std::string_view xml) {
    Reader r{xml};
    r.SkipMisc();
    std::string root;
    bool empty = false;
    if (!r.OpenTag(root, empty) || root != "Error") return std::nullopt;
    StorageErrorXml e;
    // "<Error/>" is valid and gives a record with four empty fields.
    if (empty) return e;
    while (true) {
        // Jumping to the next '<' skips text and blanks between the fields.
        size_t lt = xml.find('<', r.pos);
        if (lt == std::string_view::npos) return std::nullopt;
        r.pos = lt;
        // Content has consumed the children's closing tags, so one met here ends the root.
        if (r.StartsWith("</")) break;
        if (r.Skip("<!--", "-->") || r.Skip("<?", "?>")) continue;
        std::string name, text;
        if (!r.OpenTag(name, empty)) return std::nullopt;
        // Unknown elements are read too, which moves past them, and so they must be well formed.
        if (!empty && !r.Content(name, text, 1)) return std::nullopt;
        // If a field is repeated, the last one wins.
        if (name == "Code") e.code = text;
        else if (name == "Message") e.message = text;
        else if (name == "RequestId") e.requestId = text;
        else if (name == "HostId") e.hostId = text;
    }
    return e;
}

}  // namespace Engine
