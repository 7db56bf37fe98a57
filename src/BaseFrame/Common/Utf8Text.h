#pragma once
// UTF-8 text helpers.
#include <string>
#include <string_view>

namespace Tarvik {

class Utf8Text {
public:
    // The bytes decoded as UTF-8 text: every invalid sequence becomes U+FFFD.
    static std::string DecodeLossy(std::string_view bytes);
    // Unicode White_Space (U+0009-000D, U+0020, U+0085, U+00A0, U+1680, U+2000-200A, U+2028, U+2029, U+202F,
    // U+205F, U+3000) removed at both ends; other bytes, invalid sequences included, are kept.
    static std::string_view TrimWhiteSpace(std::string_view text);
    static bool IsWhiteSpace(std::string_view text) { return TrimWhiteSpace(text).empty(); }
    // UTF-8 to UTF-16 and back; invalid sequences and lone surrogates become U+FFFD, NUL characters stay.
    static std::u16string ToUtf16(std::string_view text);
    static std::string FromUtf16(std::u16string_view text);
};

}  // namespace Tarvik
