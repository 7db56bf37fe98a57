#pragma once
// Raw LZ4 blocks (no frame, no header, no stored length) with a caller-given output capacity.
// The output is always a new array of exactly that capacity; bytes past the produced count are zero.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace Tarvik::DataPacker {

class LZ4Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Leaves new elements uninitialised, so an output array is written once (by the codec and the zero tail).
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <class U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        if constexpr (sizeof...(Args) == 0) ::new (static_cast<void*>(p)) U;
        else ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

class LZ4 {
public:
    using Bytes = std::vector<uint8_t, DefaultInitAllocator<uint8_t>>;
    static constexpr const char* kCorruptMessage = "LZ4 block is corrupted, or invalid length has been given.";

    // The decoded length. Throws LZ4Exception (kCorruptMessage) for a corrupt block or one that decodes to more
    // than `outputLength` bytes; std::invalid_argument for a negative capacity. `output` is set before decoding.
    static int DecodeFromLuaStr(std::span<const uint8_t> str, Bytes& output, int outputLength);
    static int DecodeFromLuaStr(std::string_view str, Bytes& output, int outputLength) {
        return DecodeFromLuaStr(AsBytes(str), output, outputLength);
    }
    // The compressed length, or 0 when the block does not fit in `outputLength` bytes.
    static int EncodeFromLuaStr(std::span<const uint8_t> str, Bytes& output, int outputLength, bool hc);
    static int EncodeFromLuaStr(std::string_view str, Bytes& output, int outputLength, bool hc) {
        return EncodeFromLuaStr(AsBytes(str), output, outputLength, hc);
    }
    // Hex text of one block (either case); an odd length throws "HexConverterInvalidSourceLengthException".
    static int DecodeFromHexStr(std::string_view hexStr, Bytes& output, int outputLength);

private:
    static std::span<const uint8_t> AsBytes(std::string_view s) {
        return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
    }
};

}  // namespace Tarvik::DataPacker
