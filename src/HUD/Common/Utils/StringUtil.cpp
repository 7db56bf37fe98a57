/*
 * Turns hex text into bytes in a buffer the caller owns, checking both lengths before the first
 * write so that a throw leaves the buffer untouched.
 */
#include "HUD/Common/Utils/StringUtil.h"

#include <stdexcept>

namespace Tarvik {
namespace {
constexpr uint8_t HexValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    return 0;
}
}  // namespace

int StringUtil::HexStringToBytes(std::string_view source, std::span<uint8_t> buffer) {
    if (source.size() % 2 != 0) throw std::invalid_argument("HexConverterInvalidSourceLengthException");
    const size_t n = source.size() / 2;
    if (buffer.size() < n) throw std::length_error("HexConverterBufferCapacityException");
    // "4F" gives 4 << 4 | 15 = 79. Bytes beyond n keep their old values.
    for (size_t k = 0; k < n; ++k)
        buffer[k] = static_cast<uint8_t>((HexValue(source[2 * k]) << 4) | HexValue(source[2 * k + 1]));
    return static_cast<int>(n);
}

}  // namespace Tarvik
