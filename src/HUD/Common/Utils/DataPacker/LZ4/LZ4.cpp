/*
 * Wraps the LZ4 library's block calls so that a caller gets a fresh array of the requested size
 * with no uninitialised bytes in it. Each call allocates first, runs the codec, then zeroes what
 * the codec did not produce. Hex input is turned into bytes and sent through the same decoder.
 */
#include "HUD/Common/Utils/DataPacker/LZ4/LZ4.h"

#include <lz4.h>
#include <lz4hc.h>

#include <climits>
#include <cstring>

#include "HUD/Common/Utils/StringUtil.h"

namespace Tarvik::DataPacker {
namespace {

// The swap happens only once the new array exists, so a failed allocation leaves output as it was.
// The old storage is freed on return, so the input must not be a view of it.
void Allocate(LZ4::Bytes& output, int outputLength) {
    if (outputLength < 0) throw std::invalid_argument("LZ4: negative output capacity");
    LZ4::Bytes fresh(static_cast<size_t>(outputLength));  // uninitialised: every byte is written below
    output.swap(fresh);
}

// Zeroes output[from..end).
void ZeroFrom(LZ4::Bytes& output, size_t from) {
    if (from < output.size()) std::memset(output.data() + from, 0, output.size() - from);
}

// The library takes int lengths; a larger size would change value in the cast.
int InputSize(size_t n) {
    if (n > static_cast<size_t>(INT_MAX)) throw std::invalid_argument("LZ4: input larger than 2 GiB");
    return static_cast<int>(n);
}

}  // namespace

int LZ4::DecodeFromLuaStr(std::span<const uint8_t> str, Bytes& output, int outputLength) {
    Allocate(output, outputLength);
    const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(str.data()), reinterpret_cast<char*>(output.data()),
                                      InputSize(str.size()), outputLength);
    if (n < 0) {
        // Whatever a failed decode wrote is not data.
        ZeroFrom(output, 0);
        throw LZ4Exception(kCorruptMessage);
    }
    // The decoder may scribble past the produced bytes within the capacity.
    ZeroFrom(output, static_cast<size_t>(n));
    return n;
}

int LZ4::EncodeFromLuaStr(std::span<const uint8_t> str, Bytes& output, int outputLength, bool hc) {
    Allocate(output, outputLength);
    const auto* src = reinterpret_cast<const char*>(str.data());
    auto* dst = reinterpret_cast<char*>(output.data());
    const int size = InputSize(str.size());
    const int n = hc ? LZ4_compress_HC(src, dst, size, outputLength, LZ4HC_CLEVEL_DEFAULT)
                     : LZ4_compress_default(src, dst, size, outputLength);
    // The compressor reports a block that does not fit as 0; the partial bytes are wiped so they
    // cannot be taken for a block.
    if (n <= 0) {
        ZeroFrom(output, 0);
        return 0;
    }
    ZeroFrom(output, static_cast<size_t>(n));
    return n;
}

int LZ4::DecodeFromHexStr(std::string_view hexStr, Bytes& output, int outputLength) {
    // Two digits make one byte, so 8 characters give a 4-byte block.
    Bytes block(hexStr.size() / 2);
    StringUtil::HexStringToBytes(hexStr, block);
    return DecodeFromLuaStr(std::span<const uint8_t>(block), output, outputLength);
}

}  // namespace Tarvik::DataPacker
