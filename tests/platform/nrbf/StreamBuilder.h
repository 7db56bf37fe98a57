/*
 * Spells out serialized object graphs by appending raw bytes to one vector. The primitive calls
 * write integers low byte first and length-prefixed strings, the record calls put a leading record
 * byte before such fields, and each returns the builder, so the order of a chained call is the
 * order in the stream. Nothing checks that the result is well formed: ids, counts and member
 * values must agree by the caller's care. Golden chains these calls into one complete stream, with
 * ListHead supplying the shared layout of its two list classes.
 */
#pragma once
// Builds NRBF streams byte by byte from the record grammar, independently of the writer.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace NrbfTest {

class StreamBuilder {
public:
    std::vector<std::uint8_t> bytes;

    StreamBuilder& U8(std::uint8_t v) { bytes.push_back(v); return *this; }
    StreamBuilder& I16(std::int16_t v) {
        const auto u = static_cast<std::uint16_t>(v);
        return U8(u & 0xFF).U8(u >> 8);
    }
    // The value goes through an unsigned type so the shifts are plain bit moves: -1 becomes FF FF
    // FF FF and 317 becomes 3D 01 00 00.
    StreamBuilder& I32(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) U8((u >> (8 * i)) & 0xFF);
        return *this;
    }
    StreamBuilder& Lps(const std::string& s) {
        std::uint32_t n = static_cast<std::uint32_t>(s.size());
        // Seven bits go out per byte, lowest group first, with the top bit set while more follow.
        // A length of 300 gives AC 02. The test comes last so that an empty string still writes
        // its single zero byte.
        do {
            std::uint8_t b = n & 0x7F;
            n >>= 7;
            U8(n ? (b | 0x80) : b);
        } while (n);
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    StreamBuilder& Header(std::int32_t root) { return U8(0).I32(root).I32(-1).I32(1).I32(0); }
    StreamBuilder& Library(std::int32_t id, const std::string& name) { return U8(12).I32(id).Lps(name); }
    StreamBuilder& Ref(std::int32_t id) { return U8(9).I32(id); }
    StreamBuilder& Null() { return U8(10); }
    StreamBuilder& Nulls256(std::uint8_t n) { return U8(13).U8(n); }
    StreamBuilder& Nulls(std::int32_t n) { return U8(14).I32(n); }
    StreamBuilder& End() { return U8(11); }
    // Class record head: 5 (or 4 when library < 0) id name count names... ; types and extras are added by the caller.
    StreamBuilder& ClassHead(std::uint8_t record, std::int32_t id, const std::string& name,
                             std::initializer_list<const char*> members) {
        U8(record).I32(id).Lps(name).I32(static_cast<std::int32_t>(members.size()));
        for (const char* m : members) Lps(m);
        return *this;
    }
    // Only the two ids are written. Names and types come from the earlier class record called
    // `metadata`, so the member values must follow in that record's order.
    StreamBuilder& WithId(std::int32_t id, std::int32_t metadata) { return U8(1).I32(id).I32(metadata); }
    StreamBuilder& SingleArray(std::int32_t id, std::int32_t length) { return U8(7).I32(id).U8(0).I32(1).I32(length); }
    std::size_t Size() const { return bytes.size(); }
};

inline const std::string kLib = "TarvikHUD-Runtime, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
inline const std::string kLineList = "System.Collections.Generic.List`1[[LineInfo, " + kLib + "]]";
inline const std::string kPointList = "System.Collections.Generic.List`1[[PointInfo, " + kLib + "]]";

inline StreamBuilder& ListHead(StreamBuilder& b, std::int32_t id, const std::string& name, const std::string& items) {
    return b.ClassHead(4, id, name, {"_items", "_size", "_version"}).U8(4).U8(0).U8(0).Lps(items).I32(2).U8(8).U8(8);
}

// A GridLines root with one LineInfo of points (-1,317),(2,300) and one empty LineInfo.
inline StreamBuilder Golden() {
    StreamBuilder b;
    b.Header(1).Library(2, kLib);
    b.ClassHead(5, 1, "GridLines", {"lines"}).U8(3).Lps(kLineList).I32(2).Ref(3);
    ListHead(b, 3, kLineList, "LineInfo[]").Ref(4).I32(2).I32(2);
    // The array declares four slots: two references and a run of two nulls fill them, while the
    // list's own size stays 2.
    b.SingleArray(4, 4).U8(4).Lps("LineInfo").I32(2).Ref(5).Ref(6).Nulls256(2);
    b.ClassHead(5, 5, "LineInfo", {"line"}).U8(3).Lps(kPointList).I32(2).Ref(7);
    b.WithId(6, 5).Ref(8);
    ListHead(b, 7, kPointList, "PointInfo[]").Ref(9).I32(2).I32(2);
    b.WithId(8, 7).Ref(10).I32(0).I32(0);
    b.SingleArray(9, 4).U8(4).Lps("PointInfo").I32(2);
    b.ClassHead(5, -11, "PointInfo", {"x", "y"}).U8(0).U8(0).U8(7).U8(7).I32(2).I16(-1).I16(317);
    b.WithId(-12, -11).I16(2).I16(300);
    // Two zero points fill the array up to its declared length of four. The list's size of 2 keeps
    // them out of its contents.
    b.WithId(-13, -11).I16(0).I16(0);
    b.WithId(-14, -11).I16(0).I16(0);
    b.SingleArray(10, 0).U8(4).Lps("PointInfo").I32(2);
    b.End();
    return b;
}

}  // namespace NrbfTest
