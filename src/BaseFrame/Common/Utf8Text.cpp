#include "BaseFrame/Common/Utf8Text.h"

namespace Tarvik {

std::string Utf8Text::DecodeLossy(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const size_t n = in.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        const size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // Length of the valid prefix of a sequence (one replacement covers it).
        size_t good = len == 0 ? 0 : 1;
        unsigned cp = len > 1 ? (c & (0x7Fu >> len)) : c;
        while (good < len && i + good < n && (s[i + good] & 0xC0) == 0x80) {
            cp = (cp << 6) | (s[i + good] & 0x3F);
            ++good;
        }
        static const unsigned kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        const bool ok = len != 0 && good == len && cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (ok) {
            out.append(in.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            i += good == 0 ? 1 : good;
        }
    }
    return out;
}

}  // namespace Tarvik
