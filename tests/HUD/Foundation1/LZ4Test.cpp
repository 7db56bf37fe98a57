/*
 * Checks LZ4 block packing through byte spans, text and hex. A block carries no record of its own
 * size, so the tests keep the count returned by encoding, cut the zero-padded output to it, and
 * pass that slice to decoding with a capacity. The round-trip suite runs once per encoder, while
 * the failure tests pin the exception types and messages. The last test feeds damaged blocks to
 * the decoder with a fixed random seed.
 */
#include <gtest/gtest.h>

#include <lz4.h>

#include <random>

#include "HUD/Common/Utils/DataPacker/LZ4/LZ4.h"

using Tarvik::DataPacker::LZ4;
using Tarvik::DataPacker::LZ4Exception;

namespace {

// Writes the first n bytes as 2n digits, high half first, so 0x1F gives "1f" or "1F". The caller
// passes n because the packed buffer is longer than the block in it.
std::string Hex(const LZ4::Bytes& b, size_t n, bool upper) {
    static const char* lo = "0123456789abcdef";
    static const char* up = "0123456789ABCDEF";
    const char* d = upper ? up : lo;
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += d[b[i] >> 4];
        s += d[b[i] & 15];
    }
    return s;
}

// Repeats a 20-character phrase and raises each byte by 0, 1 or 2, changing the shift after 997
// bytes. Byte 997 is phrase index 17, 'o', plus 1, giving 'p'. The data stays compressible without
// being one endless repeat.
LZ4::Bytes Sample(size_t n) {
    LZ4::Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>("the quick brown fox "[i % 20] + (i / 997) % 3);
    return b;
}

class LZ4RoundTrip : public ::testing::TestWithParam<bool> {};

TEST_P(LZ4RoundTrip, ZerosCompressAndComeBack) {
    LZ4::Bytes zeros(1000, 0), packed, unpacked;
    int n = LZ4::EncodeFromLuaStr(std::span<const uint8_t>(zeros), packed, 1000, GetParam());
    ASSERT_GT(n, 0);
    EXPECT_LT(n, 100);
    // The output is sized to the capacity, not to the block; what follows the first n bytes is
    // zero.
    EXPECT_EQ(packed.size(), 1000u);
    for (size_t i = static_cast<size_t>(n); i < packed.size(); ++i) ASSERT_EQ(packed[i], 0);
    // Only the first n bytes are the block. Passing the padding as well would make the decoder
    // read zeros as further tokens.
    std::span<const uint8_t> block(packed.data(), static_cast<size_t>(n));
    EXPECT_EQ(LZ4::DecodeFromLuaStr(block, unpacked, 1000), 1000);
    EXPECT_EQ(unpacked, zeros);
}

TEST_P(LZ4RoundTrip, TextAndLargerCapacity) {
    LZ4::Bytes data = Sample(50000), packed, unpacked;
    // LZ4_compressBound gives the worst-case size, so a lack of room cannot make this encode
    // return 0.
    int n = LZ4::EncodeFromLuaStr(std::span<const uint8_t>(data), packed, LZ4_compressBound(50000), GetParam());
    ASSERT_GT(n, 0);
    // The capacity may exceed the data: the result is the true length, 50000, and the buffer keeps
    // all 60000 bytes with a zero tail.
    EXPECT_EQ(LZ4::DecodeFromLuaStr(std::span<const uint8_t>(packed.data(), n), unpacked, 60000), 50000);
    EXPECT_EQ(unpacked.size(), 60000u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), unpacked.begin()));
    for (size_t i = 50000; i < unpacked.size(); ++i) ASSERT_EQ(unpacked[i], 0);
    // The same block through its hex text, both cases.
    for (bool upper : {false, true}) {
        LZ4::Bytes viaHex;
        EXPECT_EQ(LZ4::DecodeFromHexStr(Hex(packed, n, upper), viaHex, 60000), 50000);
        EXPECT_EQ(viaHex, unpacked);
    }
}

TEST_P(LZ4RoundTrip, TooSmallCapacityEncodesToZero) {
    LZ4::Bytes data = Sample(4096), packed;
    // The phrase has no repeat within its first 20 bytes, so 10 bytes cannot hold the block.
    // Encoding reports this with 0 rather than an exception, and leaves a zeroed buffer of the
    // requested size.
    EXPECT_EQ(LZ4::EncodeFromLuaStr(std::span<const uint8_t>(data), packed, 10, GetParam()), 0);
    EXPECT_EQ(packed, LZ4::Bytes(10, 0));
}

// The parameter is the last argument of EncodeFromLuaStr: false is reported as Fast, true as HC.
INSTANTIATE_TEST_SUITE_P(Encoders, LZ4RoundTrip, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? std::string("HC") : std::string("Fast"); });

TEST(LZ4Failures, DecodeErrors) {
    LZ4::Bytes data(1000, 7), packed, out;
    int n = LZ4::EncodeFromLuaStr(std::span<const uint8_t>(data), packed, 1000, false);
    std::span<const uint8_t> block(packed.data(), n);
    try {
        // The block expands to 1000 bytes, so a capacity of 999 is short by a single byte.
        LZ4::DecodeFromLuaStr(block, out, 999);
        FAIL() << "decoded into too small a capacity";
    } catch (const LZ4Exception& e) {
        EXPECT_STREQ(e.what(), "LZ4 block is corrupted, or invalid length has been given.");
    }
    EXPECT_EQ(out.size(), 999u);  // allocated before decoding
    // Bytes decoded before the failure must not remain: the buffer holds zeros, not sevens.
    EXPECT_EQ(out, LZ4::Bytes(999, 0));

    // The token's high half, 15, starts a literal length continued by the next bytes: 15 + 255 +
    // 255 + 1 = 526 literals, with no input left to supply them.
    const uint8_t garbage[] = {0xF0, 0xFF, 0xFF, 0x01};
    EXPECT_THROW(LZ4::DecodeFromLuaStr(std::span<const uint8_t>(garbage), out, 100), LZ4Exception);
    // Empty input is an error, since even a block for empty data holds one token.
    EXPECT_THROW(LZ4::DecodeFromLuaStr(std::span<const uint8_t>(), out, 100), LZ4Exception);
    // A negative capacity is a bad argument, not a corrupt block, so the exception type differs.
    EXPECT_THROW(LZ4::DecodeFromLuaStr(block, out, -1), std::invalid_argument);
    EXPECT_THROW(LZ4::EncodeFromLuaStr(block, out, -1, false), std::invalid_argument);
}

TEST(LZ4Failures, HexErrors) {
    LZ4::Bytes out;
    try {
        LZ4::DecodeFromHexStr("abc", out, 10);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "HexConverterInvalidSourceLengthException");
    }
    // Non-hex digits count 0: "GG" is the byte 0, the token of an empty block.
    EXPECT_EQ(LZ4::DecodeFromHexStr("GG", out, 10), 0);
}

TEST(LZ4Failures, EmptyBlockAndText) {
    LZ4::Bytes out;
    const uint8_t empty[] = {0x00};  // one token: no literals, end of block
    EXPECT_EQ(LZ4::DecodeFromLuaStr(std::span<const uint8_t>(empty), out, 0), 0);
    // Token 0x30 announces three literals. The literal is split because "\x30abc" would be read as
    // one long hex escape.
    EXPECT_EQ(LZ4::DecodeFromLuaStr(std::string_view("\x30" "abc", 4), out, 3), 3);
    EXPECT_EQ(std::string(out.begin(), out.end()), "abc");
    EXPECT_GT(LZ4::EncodeFromLuaStr(std::string_view(""), out, 16, false), 0);
}

// Random and mutated blocks never read or write out of bounds (run under the sanitizers) and either decode
// within the capacity or fail with the documented error.
TEST(LZ4Fuzz, MutatedBlocksFailCleanly) {
    // The fixed seed makes a failing iteration repeatable.
    std::mt19937 rng(20261226);
    LZ4::Bytes data = Sample(3000), packed, out;
    int n = LZ4::EncodeFromLuaStr(std::span<const uint8_t>(data), packed, LZ4_compressBound(3000), false);
    ASSERT_GT(n, 0);
    int ok = 0, failed = 0;
    for (int iter = 0; iter < 3000; ++iter) {
        LZ4::Bytes block;
        // A third of the blocks are pure noise of 0 to 63 bytes. The others are the valid block
        // with 1 to 4 byte writes, some also cut short, which gets deeper into the decoder than
        // noise does.
        if (iter % 3 == 0) {
            block.resize(rng() % 64);
            for (auto& b : block) b = static_cast<uint8_t>(rng());
        } else {
            block.assign(packed.begin(), packed.begin() + n);
            int flips = 1 + static_cast<int>(rng() % 4);
            for (int f = 0; f < flips; ++f) block[rng() % block.size()] = static_cast<uint8_t>(rng());
            if (iter % 5 == 0) block.resize(rng() % block.size());
        }
        // Capacities run from 0 to 3999, so even a block that still expands to 3000 bytes often
        // lacks room.
        int cap = static_cast<int>(rng() % 4000);
        try {
            int got = LZ4::DecodeFromLuaStr(std::span<const uint8_t>(block), out, cap);
            ASSERT_LE(got, cap);
            ASSERT_EQ(out.size(), static_cast<size_t>(cap));
            // The buffer is reused between iterations, so this also shows that nothing from an
            // earlier decode remains past the new data.
            for (size_t i = static_cast<size_t>(got); i < out.size(); ++i) ASSERT_EQ(out[i], 0);
            ++ok;
        } catch (const LZ4Exception& e) {
            ASSERT_STREQ(e.what(), LZ4::kCorruptMessage);
            ++failed;
        }
    }
    // Both outcomes must occur, otherwise the loop would have tested just one path.
    EXPECT_GT(failed, 0);
    EXPECT_GT(ok, 0);
}

}  // namespace
