// A WebSocket message as the script gets it: the bytes unchanged and their text, always valid UTF-8, equal to
// the bytes when they are valid UTF-8 already.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "HUD/Common/Net/Socket/WebSocket.h"

namespace {

bool ValidUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        unsigned cp = len == 1 ? c : c & (0x7Fu >> len);
        for (size_t k = 1; k < len; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        static const unsigned kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    const std::optional<std::string> text = Net::Socket::WebSocket::MessageText(bytes);
    if (!text || !ValidUtf8(*text)) std::abort();
    const std::string raw(bytes.begin(), bytes.end());
    if (ValidUtf8(raw) && *text != raw) std::abort();
    // Decoding the text again changes nothing.
    if (Net::Socket::WebSocket::MessageText(std::vector<std::uint8_t>(text->begin(), text->end())) != text) std::abort();
    return 0;
}
