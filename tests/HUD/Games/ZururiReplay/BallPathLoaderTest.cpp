// The path loader from real Lua: five files finishing in any order, logical line numbers, lookups of missing paths
// and points, failing files, a loader destroyed while decoding, the development files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ZururiFixture.h"
#include "BaseFrame/Common/AppSettings.h"
#include "platform/core/Debug.h"

using Engine::LogCapture;
using Engine::LogType;
using Tarvik::BallPathFile;
using Tarvik::BallPathLoader;

namespace {

class BallPathLoaderTest : public ZururiFixture {};

TEST_F(BallPathLoaderTest, LogicalLinesMeanTheSamePathWhateverOrderTheFilesFinishIn) {
    // The entries are file numbers from 1; the matching job in the executor is one lower.
    const std::vector<std::vector<int>> orders = {{1, 2, 3, 4, 5}, {3, 1, 5, 2, 4}, {5, 4, 3, 2, 1}};
    for (const auto& order : orders) {
        SCOPED_TRACE(testing::PrintToString(order));
        BallPathLoader* loader = Loader();
        EXPECT_EQ(reads.size(), 5u);
        EXPECT_EQ(reads.front(), "Zururi/Paths/PathInfo1");
        LogCapture log;
        for (size_t i = 0; i < order.size(); ++i) {
            executor->Complete(order[i] - 1);
            // The first merge logs "first", the middle ones nothing, and the fifth logs the
            // totals: 5 files of 20 normal lines make 100, and 5 files of 5 face lines make 25.
            EXPECT_EQ(Log(), i == 0 ? "first" : (i == 4 ? "end:100:25" : "")) << i;
        }
        EXPECT_TRUE(log.Contains("全部加载完成", LogType::Error));
        // The map goes from the zero-based file index to the position in which that file was
        // merged. In the order 3, 1, 5, 2, 4, key 2 therefore holds 0.
        EXPECT_EQ(Eval<int>("return loader.mDicRealIndex[" + std::to_string(order[0] - 1) + "]"), 0);
        EXPECT_EQ(Eval<int>("return loader.miLoadIndex"), 5);
        // Normal line 45 of slot 4 is file 3 line 5; face line 7 of kind 2 slot 9 is file 2 line 2.
        EXPECT_EQ(Eval<std::string>("local p = loader:GetLine(0, 4, 45).line[0] return p.x .. ',' .. p.y"), "305,4");
        EXPECT_EQ(Eval<std::string>("local p = loader:GetLine(2, 9, 7).line[0] return p.x .. ',' .. p.y"), "202,209");
        for (int line = 0; line < 100; line += 7)
            EXPECT_EQ(loader->GetLine(0, 12, line)->line->front().x, 100 * (line / 20 + 1) + line % 20) << line;
        // The next order needs a clean start: job indices count from 0 again, and the check for
        // exactly five reads would fail with the old ones still listed.
        Engine::Object::DestroyImmediate(loader->gameObject());
        executor->jobs.clear();
        reads.clear();
    }
}

TEST_F(BallPathLoaderTest, LinesOfFilesNotMergedYetAndOutOfRangeArgumentsFindNothing) {
    BallPathLoader* loader = Loader();
    int count = -1;
    LogCapture log;
    // Before any file: nothing, no crash.
    EXPECT_EQ(loader->GetBallPos(0, 0, 0, 0, count), Engine::Vector3(999, 999, 0));
    EXPECT_EQ(count, 0);
    // Files 1 and 3 are merged and file 2 is left out, which gives 40 normal and 10 face lines
    // with a hole in the logical numbering.
    executor->Complete(0);
    executor->Complete(2);
    struct Case {
        int type, end, line;
        bool found;
    };
    const Case cases[] = {
        // 45 is file 3's, but not below the 40 lines merged yet.
        {0, 4, 5, true},  {0, 4, 25, false}, {0, 4, 45, false}, {0, 13, 0, false}, {0, -1, 0, false},
        {5, 0, 0, false}, {-1, 0, 0, false}, {0, 0, -1, false}, {1, 12, 4, true},   {1, 12, 5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval<bool>("return loader:GetLine(" + std::to_string(c.type) + "," + std::to_string(c.end) + "," +
                             std::to_string(c.line) + ") ~= nil"),
                  c.found)
            << c.type << " " << c.end << " " << c.line;
    // File 2 merged third: 60 lines; lines 25 and 45 are found, 65 (file 4) is not.
    executor->Complete(1);
    EXPECT_EQ(Eval<int>("return loader:GetLine(0, 4, 45).line[0].x"), 305);
    EXPECT_EQ(Eval<int>("return loader:GetLine(0, 4, 25).line[0].x"), 205);
    EXPECT_FALSE(Eval<bool>("return loader:GetLine(0, 4, 65) ~= nil"));

    // Point lookups: the count as the second result; a missing line or point gives the sentinel with count 0.
    log.Clear();
    EXPECT_EQ(Eval<std::string>("local p, n = loader:GetBallPos(0, 4, 45, 0, 0) return string.format('%.2f,%.2f,%g,%d', p.x, p.y, p.z, n)"),
              "3.05,0.04,0,3");
    // Index 3 is one past the last of the three points, so the line is found but the point is not.
    EXPECT_EQ(Eval<std::string>("local p, n = loader:GetBallPos(0, 4, 45, 3, 0) return string.format('%g,%g,%d', p.x, p.y, n)"), "999,999,0");
    EXPECT_TRUE(log.Contains("获取点错误", LogType::Error));
    EXPECT_EQ(Eval<std::string>("local p, n = loader:GetBallPos(0, 4, 85, 0, 5) return string.format('%g,%d', p.x, n)"), "999,0");
    EXPECT_TRUE(log.Contains("获取线错误", LogType::Error));
    // (-1, 317) replays at (-0.01, 3.17); the extremes at (-327.68, 327.67).
    EXPECT_EQ(loader->GetBallPos(0, 0, 2, 1, count), Engine::Vector3(-0.01f, 3.17f, 0));
    EXPECT_EQ(loader->GetBallPos(0, 0, 2, 2, count), Engine::Vector3(-327.68f, 327.67f, 0));
    EXPECT_EQ(count, 4);
}

TEST_F(BallPathLoaderTest, AFileThatFailsEndsItsOwnLoadAndTheOthersMerge) {
    // One line is taken from slot 7 alone, so a single short slot must be enough to reject the
    // whole file.
    AllPathInfo short19 = CodedPaths(4);
    short19.gridLines->at(7)->lines->pop_back();
    GridLines grid = *CodedPaths(1).gridLines->at(0);
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // nothing: the asset is missing
        const char* error;
    };
    // Each entry replaces only file 2, so the other four must load normally. In the last one,
    // 100000 zero bytes compress to far less than a tenth of their size, which takes the decoded
    // data past the limit of ten times the input.
    const Case cases[] = {
        {"missing", std::nullopt, "Paths/PathInfo2 not found in Zururi"},
        {"corrupt LZ4", std::string("\xff\xff\xff\xff garbage", 13), "LZ4 block is corrupted"},
        {"wrong root", AsString(BallPathFile::Compress(BallPathFile::Serialize(grid))), "root is GridLines"},
        {"19 lines in a slot", AsString(BallPathFile::Compress(BallPathFile::Serialize(short19))), "slot 7 holds 19 paths"},
        {"decodes past 10x", AsString(BallPathFile::Compress(std::vector<std::uint8_t>(100000, 0))), "LZ4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The files map outlives the iteration, so each case sets or erases the entry instead of
        // relying on what the previous one left.
        if (c.bytes) files["Paths/PathInfo2"] = *c.bytes;
        else files.erase("Paths/PathInfo2");
        LogCapture log;
        // A missing asset has no bytes to decode, hence 4 instead of 5 for that case.
        BallPathLoader* loader = Loader(c.bytes ? 5 : 4);
        executor->CompleteAll();
        EXPECT_EQ(Log(), "first");  // never "end": 80 lines
        EXPECT_TRUE(log.Contains(c.error)) << log.Dump();
        EXPECT_FALSE(log.Contains("全部加载完成"));
        EXPECT_EQ(Eval<int>("return loader.miLoadIndex"), 4);
        EXPECT_FALSE(Eval<bool>("return loader.mDicRealIndex[1] ~= nil"));
        EXPECT_FALSE(Eval<bool>("return loader:GetLine(0, 0, 25) ~= nil"));
        EXPECT_TRUE(Eval<bool>("return loader:GetLine(0, 0, 45) ~= nil"));
        Engine::Object::DestroyImmediate(loader->gameObject());
        executor->jobs.clear();
    }
}

TEST_F(BallPathLoaderTest, ADecodeFinishingAfterItsLoaderWasDestroyedIsDropped) {
    BallPathLoader* loader = Loader();
    executor->Complete(0);
    Engine::Object::DestroyImmediate(loader->gameObject());
    // The remaining four jobs still finish after the object is gone. The log must stay at "first",
    // as none of them may reach the script.
    for (size_t i = 1; i < 5; ++i) executor->Complete(i);
    EXPECT_EQ(Log(), "first");
}

TEST_F(BallPathLoaderTest, TheRealThreadPoolDecodesAndMergesOnTheMainThread) {
    Tarvik::BallPathLoader::SetExecutor(nullptr);
    Bound<BallPathLoader>("Loader", "ZLoader.lua.txt");
    // Decoding now runs on real threads, so the test has to pump until both entries, "first" and
    // "end", have arrived rather than complete jobs by hand.
    ASSERT_TRUE(PumpRealTime([&] { return Eval<int>("return #log") == 2; }, 20, std::chrono::microseconds(500)));
    EXPECT_EQ(Log(), "first end:100:25");
}

TEST_F(BallPathLoaderTest, TheDevelopmentLoadReadsTheRecordFolder) {
    const auto folder = std::filesystem::path(world->app().persistentDataPath) / "PathRecord";
    std::filesystem::create_directories(folder);
    // Writes a single grid with one line of one point. The code is kept in x, so a later check on
    // x tells which file landed in which slot.
    auto write = [&](const std::string& name, int code) {
        GridLines g;
        g.lines.emplace();
        g.lines->push_back(LineInfo{std::vector<PointInfo>{{static_cast<std::int16_t>(code), 1}}});
        const auto bytes = BallPathFile::Compress(BallPathFile::Serialize(g));
        std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    write("Line1.dat", 11);
    write("Line13.dat", 113);
    write("Face2Line4.dat", 3004);
    std::ofstream(folder / "Line2.dat") << "not a path file";
    BallPathLoader* loader = Loader();
    // Drops the jobs of the normal start, so that index i below counts only files of the
    // development load.
    executor->jobs.clear();
    LogCapture log;
    loader->LoadAllPathsEditor();
    // 13 normal files and 4 kinds of 13 face files make 65. Only four exist on disk, but an absent
    // file takes its turn as a job too.
    for (int i = 0; i < 65; ++i) {
        ASSERT_EQ(executor->jobs.size(), static_cast<size_t>(i + 1)) << i;  // one file after the other
        executor->Complete(i);
        // The next file is queued only once a frame has run after the previous one completed;
        // without this the size check fails in the next round.
        RunFrames(1);
    }
    EXPECT_TRUE(log.Contains((folder / "Line1.dat").string() + "加载完成", LogType::Error));
    EXPECT_TRUE(log.Contains((folder / "Face2Line4.dat").string() + "加载完成", LogType::Error));
    EXPECT_TRUE(log.Contains((folder / "Line2.dat").string() + ": "));
    EXPECT_TRUE(log.Contains("全部加载完成", LogType::Error));
    EXPECT_EQ(loader->mGridLines[0]->lines->at(0)->line->at(0).x, 11);
    EXPECT_EQ(loader->mGridLines[12]->lines->at(0)->line->at(0).x, 113);
    // Face grids lie flat, 13 to a kind. Face2Line4 is kind 2 and zero-based slot 3, so index 29.
    EXPECT_EQ(loader->mFaceGridLines[2 * 13 + 3]->lines->at(0)->line->at(0).x, 3004);
    // Line2.dat exists but cannot be parsed: its slot stays empty and the load carries on with the
    // next file.
    EXPECT_FALSE(loader->mGridLines[1].has_value());
    // The file map stays empty: logical lines find nothing.
    EXPECT_EQ(loader->GetLine(0, 0, 0), nullptr);
}

}  // namespace
