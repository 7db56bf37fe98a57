/*
 * Checks that ball path data survives being written as an NRBF object stream and compressed, and
 * that damaged files are refused with an exact message. Good data comes from Coded, whose points
 * reveal their own position, or from a stored golden stream. Bad data comes either from changing a
 * valid AllPathInfo before it is serialized or from building a stream record by record with
 * StreamBuilder. ReadPackageFile expects an AllPathInfo with fixed slot and path counts, while
 * ReadRecordFile takes a GridLines without such counts. Both read compressed bytes, whereas
 * Deserialize works on the bare stream.
 */
#include <gtest/gtest.h>

#include <functional>

#include "HUD/Games/Zururi/BallPathFile.h"
#include "platform/nrbf/StreamBuilder.h"

using Tarvik::BallPathFile;
using NrbfTest::StreamBuilder;

namespace {

// Coded paths: the first point of file f, kind k (0 normal), slot s, line l is (100 f + l, 100 k + s).
AllPathInfo Coded(int file, int normalLines = 20, int faceLines = 5) {
    // Fills the grids kind by kind, so slot s of kind k lands at index k * kSlots + s. The second
    // point of each line adds negative values and the lowest 16-bit number.
    auto slots = [&](int kinds, int lines, int kindBase) {
        std::vector<std::optional<GridLines>> grids;
        for (int k = 0; k < kinds; ++k)
            for (int s = 0; s < AllPathInfo::kSlots; ++s) {
                GridLines g;
                // The list is optional and starts out null, so it has to be created before lines
                // can be added.
                g.lines.emplace();
                for (int l = 0; l < lines; ++l)
                    g.lines->push_back(LineInfo{std::vector<PointInfo>{
                        {static_cast<std::int16_t>(100 * file + l), static_cast<std::int16_t>(100 * (k + kindBase) + s)},
                        {static_cast<std::int16_t>(-l), -32768}}});
                grids.push_back(std::move(g));
            }
        return grids;
    };
    AllPathInfo p;
    p.gridLines = slots(1, normalLines, 0);
    // Face kinds are coded from 1, because 0 already marks the normal slots. A mix-up of the two
    // lists would therefore show in the y values.
    p.faceGridLines = slots(AllPathInfo::kFaceKinds, faceLines, 1);
    return p;
}

std::vector<std::uint8_t> FileOf(const std::vector<std::uint8_t>& stream) { return BallPathFile::Compress(stream); }

}  // namespace

TEST(BallPathFile, WritesTheGoldenGridLinesBytes) {
    GridLines g;
    g.lines.emplace();
    g.lines->push_back(LineInfo{std::vector<PointInfo>{{-1, 317}, {2, 300}}});
    g.lines->push_back(LineInfo{std::vector<PointInfo>{}});
    // The comparison is byte for byte, so ids, record order and type names have to match as well
    // as the values.
    EXPECT_EQ(BallPathFile::Serialize(g), NrbfTest::Golden().bytes);
    std::string error;
    auto back = BallPathFile::ReadRecordFile(FileOf(NrbfTest::Golden().bytes), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, g);
}

TEST(BallPathFile, PackageFileRoundTripsWithNullsAndEmptyLists) {
    AllPathInfo p = Coded(3);
    std::string error;
    auto back = BallPathFile::ReadPackageFile(FileOf(BallPathFile::Serialize(p)), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, p);
    EXPECT_EQ((*back->faceGridLines)[2 * 13 + 7]->lines->at(4)->line->at(0), (PointInfo{304, 307}));

    // Nulls and empty lists are kept apart (no contract for a recording), and the shared empty array is copied.
    GridLines g;
    g.lines.emplace();
    // Three states follow that must not merge: no LineInfo at all, a LineInfo without a list, and
    // two with an empty list.
    g.lines->push_back(std::nullopt);
    g.lines->push_back(LineInfo{});
    g.lines->push_back(LineInfo{std::vector<PointInfo>{}});
    g.lines->push_back(LineInfo{std::vector<PointInfo>{}});
    auto rec = BallPathFile::ReadRecordFile(FileOf(BallPathFile::Serialize(g)), error);
    ASSERT_TRUE(rec) << error;
    EXPECT_EQ(*rec, g);
    (*rec->lines)[2]->line->push_back({1, 1});
    EXPECT_TRUE((*rec->lines)[3]->line->empty());
}

TEST(BallPathFile, AcceptsTheBufferZeroTail) {
    auto stream = NrbfTest::Golden().bytes;
    // Zeros after the end of the stream are to be ignored. This only pads while the golden stream
    // is shorter than 4096 bytes.
    stream.resize(4096, 0);
    std::string error;
    EXPECT_TRUE(BallPathFile::ReadRecordFile(FileOf(stream), error)) << error;
}

TEST(BallPathFile, RejectsBrokenFiles) {
    using NrbfTest::kLib;
    using NrbfTest::kPointList;
    // A GridLines root whose one LineInfo's point list the case writes (ids from 9 on are free).
    auto gridWith = [](const std::function<void(StreamBuilder&)>& points) {
        // Object 1 is the grid, 3 its list, 4 the array behind it and 5 the only line. References
        // are written ahead of their objects, so the line already points to 7, and the case has to
        // supply an object with that id.
        StreamBuilder b;
        b.Header(1).Library(2, kLib);
        b.ClassHead(5, 1, "GridLines", {"lines"}).U8(3).Lps(NrbfTest::kLineList).I32(2).Ref(3);
        NrbfTest::ListHead(b, 3, NrbfTest::kLineList, "LineInfo[]").Ref(4).I32(1).I32(1);
        b.SingleArray(4, 1).U8(4).Lps("LineInfo").I32(2).Ref(5);
        b.ClassHead(5, 5, "LineInfo", {"line"}).U8(3).Lps(kPointList).I32(2).Ref(7);
        points(b);
        b.End();
        return FileOf(b.bytes);
    };
    // Writes a list that claims size items over an array that really has capacity points, so the
    // two can disagree. The first point carries the class description and the others refer back to
    // its id, -11. Capacity must be at least 1, as that first point is written in any case.
    auto pointList = [](std::int32_t size, std::int32_t capacity) {
        // Captures by value, because the returned function runs after size and capacity have gone
        // out of scope.
        return [=](StreamBuilder& b) {
            NrbfTest::ListHead(b, 7, kPointList, "PointInfo[]").Ref(9).I32(size).I32(size);
            b.SingleArray(9, capacity).U8(4).Lps("PointInfo").I32(2);
            b.ClassHead(5, -11, "PointInfo", {"x", "y"}).U8(0).U8(0).U8(7).U8(7).I32(2).I16(1).I16(2);
            for (int i = 1; i < capacity; ++i) b.WithId(-11 - i, -11).I16(0).I16(0);
        };
    };
    // Starts from valid data and applies one change, so a single rule is broken per case.
    // Serialize writes the bad shape without complaint; the counts are checked on reading.
    auto package = [](const std::function<void(AllPathInfo&)>& change) {
        AllPathInfo p = Coded(1);
        change(p);
        return FileOf(BallPathFile::Serialize(p));
    };
    // The package flag picks the reader, because the slot and path counts apply only to package
    // files. The stream is built by a function, so each file is made only when its case runs.
    struct Case {
        const char* name;
        std::function<std::vector<std::uint8_t>()> file;
        bool package;
        std::string error;
    };
    // Offset 621 is where the list with id 7 begins and 836 where the first PointInfo does;
    // everything before them is the same in these cases. Face slot 51 is 3 * 13 + 12, the last
    // slot of face kind 3. The 100000 zeros shrink to less than a tenth of their size, and the
    // reader refuses such growth with the same message as for corrupt data.
    const Case cases[] = {
        {"_size over capacity", [&] { return gridWith(pointList(5, 4)); }, false, "_size 5 over capacity 4 at offset 621"},
        {"negative _size", [&] { return gridWith(pointList(-1, 4)); }, false, "_size -1 over capacity 4 at offset 621"},
        {"point with an Int32 member",
         [&] {
             return gridWith([](StreamBuilder& b) {
                 NrbfTest::ListHead(b, 7, kPointList, "PointInfo[]").Ref(9).I32(1).I32(1);
                 b.SingleArray(9, 1).U8(4).Lps("PointInfo").I32(2);
                 // The type code for x is 8 instead of 7 and its value is written with 32 bits.
                 // The record is consistent in itself, so only the comparison with the expected
                 // member types can reject it.
                 b.ClassHead(5, -11, "PointInfo", {"x", "y"}).U8(0).U8(0).U8(8).U8(7).I32(2).I32(1).I16(2);
             });
         },
         false, "member x of PointInfo has another type at offset 836"},
        {"point with an extra member",
         [&] {
             return gridWith([](StreamBuilder& b) {
                 NrbfTest::ListHead(b, 7, kPointList, "PointInfo[]").Ref(9).I32(1).I32(1);
                 b.SingleArray(9, 1).U8(4).Lps("PointInfo").I32(2);
                 // All three members are properly described and filled; the extra z alone makes
                 // the class differ.
                 b.ClassHead(5, -11, "PointInfo", {"x", "y", "z"}).U8(0).U8(0).U8(0).U8(7).U8(7).U8(7).I32(2).I16(1).I16(2).I16(3);
             });
         },
         false, "PointInfo has other members at offset 836"},
        {"another class as the line list",
         [&] { return gridWith([](StreamBuilder& b) { b.ClassHead(5, 7, "Other", {}).I32(2); }); }, false,
         "object is not System.Collections.Generic.List`1[[PointInfo, at offset 621"},
        {"GridLines root in a package file", [] { return FileOf(NrbfTest::Golden().bytes); }, true,
         "root is GridLines, not AllPathInfo"},
        {"12 slots", [&] { return package([](AllPathInfo& p) { p.gridLines->pop_back(); }); }, true,
         "gridLines has 12 slots, not 13"},
        {"a 19-line slot", [&] { return package([](AllPathInfo& p) { (*p.gridLines)[4]->lines->pop_back(); }); }, true,
         "gridLines slot 4 holds 19 paths, not 20"},
        {"a 6-line face slot",
         [&] { return package([](AllPathInfo& p) { (*p.faceGridLines)[51]->lines->push_back(LineInfo{std::vector<PointInfo>{}}); }); },
         true, "faceGridLines slot 51 holds 6 paths, not 5"},
        {"a null path", [&] { return package([](AllPathInfo& p) { (*p.gridLines)[0]->lines->at(3) = std::nullopt; }); },
         true, "gridLines slot 0 holds a null path"},
        {"a null slot", [&] { return package([](AllPathInfo& p) { (*p.faceGridLines)[0] = std::nullopt; }); }, true,
         "faceGridLines slot 0 is null"},
        {"decoding past 10x", [] { return FileOf(std::vector<std::uint8_t>(100000, 0)); }, true,
         "LZ4 block is corrupted, or invalid length has been given."},
        {"not LZ4", [] { return std::vector<std::uint8_t>{0xFF, 0x00}; }, true,
         "LZ4 block is corrupted, or invalid length has been given."},
        {"an NRBF error", [] { auto b = NrbfTest::Golden(); b.bytes.resize(428); return FileOf(b.bytes); }, false,
         "stream ends inside a record at offset 428"},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto file = c.file();
        const bool ok = c.package ? BallPathFile::ReadPackageFile(file, error).has_value()
                                  : BallPathFile::ReadRecordFile(file, error).has_value();
        EXPECT_FALSE(ok) << c.name;
        // The whole message is compared, offset included, so a change to the wording or to the
        // record layout above has to be carried over to the table.
        EXPECT_EQ(error, c.error) << c.name;
    }
}

// One point list behind every line: the copies stop at a budget proportional to the stream.
TEST(BallPathFile, SharedObjectsAreCopiedWithinABudget) {
    // Every array entry refers to the same line, whose list holds 1000 points. An extra reference
    // costs 5 bytes in the stream but another 1000 points in the result.
    auto stream = [](int refs) {
        StreamBuilder b;
        b.Header(1).Library(2, NrbfTest::kLib);
        b.ClassHead(5, 1, "GridLines", {"lines"}).U8(3).Lps(NrbfTest::kLineList).I32(2).Ref(3);
        NrbfTest::ListHead(b, 3, NrbfTest::kLineList, "LineInfo[]").Ref(4).I32(refs).I32(1);
        b.SingleArray(4, refs).U8(4).Lps("LineInfo").I32(2);
        for (int i = 0; i < refs; ++i) b.Ref(5);
        b.ClassHead(5, 5, "LineInfo", {"line"}).U8(3).Lps(NrbfTest::kPointList).I32(2).Ref(7);
        NrbfTest::ListHead(b, 7, NrbfTest::kPointList, "PointInfo[]").Ref(9).I32(1000).I32(1000);
        b.SingleArray(9, 1000).U8(4).Lps("PointInfo").I32(2);
        b.ClassHead(5, -11, "PointInfo", {"x", "y"}).U8(0).U8(0).U8(7).U8(7).I32(2).I16(1).I16(2);
        for (int i = 1; i < 1000; ++i) b.WithId(-11 - i, -11).I16(static_cast<std::int16_t>(i)).I16(0);
        b.End();
        return b.bytes;
    };
    std::string error;
    auto two = BallPathFile::Deserialize(stream(2), error);
    ASSERT_TRUE(two) << error;
    auto& lines = *std::get<GridLines>(*two).lines;
    // The two lines came from one object in the stream, yet growing the first must leave the
    // second at 1000 points.
    lines[0]->line->push_back({7, 7});
    EXPECT_EQ(lines[1]->line->size(), 1000u);
    // 2000 references would unfold into two million points. The reported offset is that of the
    // shared point list: 616 bytes come before it besides the references, and 616 + 2000 * 5 =
    // 10616.
    EXPECT_FALSE(BallPathFile::Deserialize(stream(2000), error));
    EXPECT_EQ(error, "shared objects exceed the copy budget at offset 10616");
}
