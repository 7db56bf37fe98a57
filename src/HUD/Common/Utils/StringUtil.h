#pragma once
// Text helpers for scripts: UTF-8 byte count and hex text to bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Tarvik {

class StringUtil {
public:
    // UTF-8 bytes of the text (our texts are UTF-8 already); 0 for null or empty.
    static int GetByteCount(const std::optional<std::string>& str) { return str ? static_cast<int>(str->size()) : 0; }
    // Bytes from pairs of hex digits (high half first); a character that is no hex digit counts 0.
    // Throws std::invalid_argument "HexConverterInvalidSourceLengthException" for an odd length and
    // std::length_error "HexConverterBufferCapacityException" when `buffer` holds fewer than half the length.
    static int HexStringToBytes(std::string_view source, std::span<uint8_t> buffer);
};

}  // namespace Tarvik
