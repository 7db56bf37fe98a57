/*
 * Decodes, trims and converts text without throwing on malformed input, putting U+FFFD where a
 * sequence cannot be read. TrimWhiteSpace works on views and returns a part of the caller's
 * storage, so that storage must outlive the result. The other conversions build new strings,
 * walking the input one code point at a time.
 */
#include "BaseFrame/Common/Utf8Text.h"

#include "platform/core/Utf8.h"

namespace Tarvik {
namespace {

bool IsWhiteSpaceCodePoint(unsigned cp) {
    return (cp >= 0x9 && cp <= 0xD) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

// Length of the white-space code point that starts text, 0 when there is none. All such code points are 1-3 bytes.
size_t WhiteSpaceAt(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    if (text.empty()) return 0;
    if (s[0] < 0x80) return IsWhiteSpaceCodePoint(s[0]) ? 1 : 0;
    // A two-byte lead has the form 110xxxxx: C2 A0 gives (2 << 6) | 0x20 = 0xA0, a no-break space,
    // so the result is 2.
    if ((s[0] >> 5) == 0x6 && text.size() >= 2 && (s[1] & 0xC0) == 0x80)
        return IsWhiteSpaceCodePoint(((s[0] & 0x1Fu) << 6) | (s[1] & 0x3Fu)) ? 2 : 0;
    if ((s[0] >> 4) == 0xE && text.size() >= 3 && (s[1] & 0xC0) == 0x80 && (s[2] & 0xC0) == 0x80)
        return IsWhiteSpaceCodePoint(((s[0] & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu)) ? 3 : 0;
    return 0;
}

}  // namespace

std::string_view Utf8Text::TrimWhiteSpace(std::string_view text) {
    while (size_t n = WhiteSpaceAt(text)) text.remove_prefix(n);
    for (;;) {
        size_t n = 0;
        // The start of the last code point is unknown, so suffixes of one to three bytes are
        // tried. The match must fill the whole suffix: for " a" the blank has length 1, not 2, and
        // is kept.
        for (size_t len = 1; len <= 3 && len <= text.size(); ++len)
            if (WhiteSpaceAt(text.substr(text.size() - len)) == len) {
                n = len;
                break;
            }
        if (n == 0) return text;
        text.remove_suffix(n);
    }
}

std::string Utf8Text::DecodeLossy(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const size_t n = in.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        // The lead byte sets the length; 0 marks a stray continuation byte or a byte that cannot
        // start a sequence.
        const size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // Length of the valid prefix of a sequence (one replacement covers it).
        size_t good = len == 0 ? 0 : 1;
        unsigned cp = len > 1 ? (c & (0x7Fu >> len)) : c;
        // Stops at the end of input or at the first byte that is no continuation. E2 82 41 gives
        // good = 2, so one U+FFFD replaces two bytes and the "A" survives.
        while (good < len && i + good < n && (s[i + good] & 0xC0) == 0x80) {
            cp = (cp << 6) | (s[i + good] & 0x3F);
            ++good;
        }
        // Smallest code point allowed for each length. C0 AF decodes to 0x2F, below 0x80, and is
        // refused as an overlong form.
        static const unsigned kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        const bool ok = len != 0 && good == len && cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (ok) {
            out.append(in.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            // At least one byte must be consumed, or the loop would never end.
            i += good == 0 ? 1 : good;
        }
    }
    return out;
}

std::u16string Utf8Text::ToUtf16(std::string_view s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        size_t n = 1;
        if (c < 0x80) cp = c;
        else if ((c >> 5) == 0x6) n = 2, cp = c & 0x1F;
        else if ((c >> 4) == 0xE) n = 3, cp = c & 0x0F;
        else if ((c >> 3) == 0x1E) n = 4, cp = c & 0x07;
        if (n > 1) {
            if (i + n > s.size()) n = 1, cp = 0xFFFD;
            else
                for (size_t k = 1; k < n; ++k) {
                    const auto cc = static_cast<unsigned char>(s[i + k]);
                    if ((cc >> 6) != 0x2) {
                        // Only the lead byte is given up; the bytes after it are decoded afresh.
                        // E2 82 41 thus becomes two U+FFFD followed by "A".
                        n = 1;
                        cp = 0xFFFD;
                        break;
                    }
                    cp = (cp << 6) | (cc & 0x3F);
                }
        }
        i += n;
        if (cp >= 0x10000) {
            // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits give D83D and
            // lower ten bits DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf8Text::FromUtf16(std::u16string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        // The low half is tested before it is consumed by ++i, so a high surrogate at the end or
        // before an ordinary character takes one step alone.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
        Engine::AppendUtf8(out, cp);  // a lone surrogate becomes U+FFFD
    }
    return out;
}

}  // namespace Tarvik
