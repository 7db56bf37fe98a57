/*
 * Checks how a logger treats an existing file at start, how it formats and buffers entries, and
 * how the file is read back by byte range. A new or expired file gets a stamp line at once, while
 * entries wait in memory until they pass a threshold, ForceWriteLog is called or the world shuts
 * down. Tests therefore flush before they look for entries, and compare the file without flushing
 * when only the start matters.
 */
#include <filesystem>
#include <string>

#include "BaseFrame/GameStarter/DebugSceneReference/Logger/AsyncLogger.h"
#include "BaseFrame/GameStarter/DebugSceneReference/Logger/LoggerTypes.h"
#include "BaseFrame/GameStarter/DebugSceneReference/Logger/SyncLogger.h"
#include "LoggerFixture.h"
#include "platform/core/Debug.h"
#include "platform/core/TypeInfo.h"

namespace LoggerTest {
namespace {

using Tarvik::DateTime;
using Tarvik::SyncLogger;

class SyncLoggerTest : public LoggerFixture {};

// The stamp line reaches the disk at start, but the entry with the path stays buffered until the
// forced write. The two use different forms: 5-6-7 in the first line, 5h6m7s in entries.
TEST_F(SyncLoggerTest, FirstStartWritesStampThenPathEntry) {
    auto* logger = AddLogger<SyncLogger>();
    EXPECT_EQ(ReadFile(), "2026-3-4-5-6-7\n");
    EXPECT_EQ(logger->GetLogFilePath(), LogPath().string());
    logger->ForceWriteLog();
    EXPECT_EQ(ReadFile(), "2026-3-4-5-6-7\n2026-3-4-5h6m7s " + LogPath().string() + "\n");
}

struct RetentionCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::string firstLine;
    int64_t retention;  // 0: the default
    bool renewed;
};

class RetentionTest : public SyncLoggerTest, public ::testing::WithParamInterface<RetentionCase> {};

TEST_P(RetentionTest, ExpiryCheckAtWake) {
    const RetentionCase& c = GetParam();
    const std::string old = c.firstLine + "\nold entry\n";
    WriteFile(old);
    auto* go = Engine::GameObject::Create("Logger");
    // The expiry check runs on activation, so the retention has to be set while the object is
    // still inactive.
    go->SetActive(false);
    auto* logger = go->AddComponent<SyncLogger>();
    if (c.retention) logger->SetOverDateSeconds(c.retention);
    go->SetActive(true);
    // A renewed file holds nothing but the new stamp. A kept one is unchanged to the byte, as the
    // path entry is still in the buffer.
    if (c.renewed) EXPECT_EQ(ReadFile(), "2026-3-4-5-6-7\n");
    else EXPECT_EQ(ReadFile(), old);
}

// The clock stands at 5:06:07 on 4 March 2026. By default an age of exactly three days is kept and
// one second more renews; with 60 seconds, 5:05:07 is kept and 5:05:06 is renewed. A blank first
// line, Unicode spaces included, and a future stamp are kept, while text that does not parse as a
// stamp renews the file. The zero width space is not whitespace, so it falls under the last rule.
INSTANTIATE_TEST_SUITE_P(
    Cases, RetentionTest,
    ::testing::Values(RetentionCase{"Blank", "", 0, false}, RetentionCase{"Spaces", "  \t", 0, false},
                      RetentionCase{"ThreeDays", "2026-3-1-5-6-7", 0, false},
                      RetentionCase{"ThreeDaysAndOneSecond", "2026-3-1-5-6-6", 0, true},
                      RetentionCase{"Future", "2027-1-1-0-0-0", 0, false},
                      RetentionCase{"Garbage", "not a stamp", 0, true},
                      RetentionCase{"MonthThirteen", "2026-13-1-0-0-0", 0, true},
                      RetentionCase{"FiveParts", "2026-3-4-5-6", 0, true},
                      RetentionCase{"Binary", std::string("\x01\xff\xfe-\x80", 5), 0, true},
                      RetentionCase{"CrLfStamp", "2026-3-4-5-6-0\r", 0, false},
                      RetentionCase{"IdeographicSpace", "\u3000", 0, false},
                      RetentionCase{"NoBreakAndEmSpaces", "\u00A0 \u2003", 0, false},
                      RetentionCase{"ZeroWidthSpaceIsNoBlank", "\u200B", 0, true},
                      RetentionCase{"ShortRetentionBeforeWake", "2026-3-4-5-5-6", 60, true},
                      RetentionCase{"ShortRetentionKept", "2026-3-4-5-5-7", 60, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SyncLoggerTest, RetentionSetAfterWakeChangesNothing) {
    // At 5:06:07 this stamp is 367 seconds old, past the 60 set below but within the default that
    // applied at wake.
    const std::string old = "2026-3-4-5-0-0\nkept\n";
    WriteFile(old);
    auto* logger = AddLogger<SyncLogger>();
    logger->SetOverDateSeconds(60);
    RunFrames(3);
    // Only the beginning is compared, since new entries may be appended behind it.
    EXPECT_EQ(ReadFile().substr(0, old.size()), old);
}

TEST_F(SyncLoggerTest, UnreadableFileStopsWakeAndIsKept) {
    // A folder in place of the file cannot be read as a log.
    std::filesystem::create_directories(LogPath() / "inner");
    Engine::LogCapture capture;
    auto* logger = AddLogger<SyncLogger>();
    // The failure at wake is logged as one exception and does not escape from AddLogger.
    EXPECT_EQ(capture.Count(Engine::LogType::Exception), 1u) << capture.Dump();
    Engine::Debug::Log("after failed wake");
    // Neither a later message nor a forced write may replace what stands at the path.
    logger->ForceWriteLog();
    EXPECT_TRUE(std::filesystem::is_directory(LogPath() / "inner"));
}

TEST_F(SyncLoggerTest, WarningDroppedErrorCarriesStack) {
    auto* logger = AddLogger<SyncLogger>();
    Engine::Debug::LogWarning("a warning");
    // OnLog is called directly so that the test controls the stack text.
    logger->OnLog("boom", "frame1\nframe2\n", Engine::LogType::Error);
    logger->OnLog("plain", "ignored stack", Engine::LogType::Log);
    logger->ForceWriteLog();
    const std::string text = ReadFile();
    EXPECT_EQ(text.find("a warning"), std::string::npos);
    // The stack already ends in a line feed and the entry adds its own, hence the empty line
    // before the next stamp.
    EXPECT_NE(text.find("2026-3-4-5h6m7s boom\nframe1\nframe2\n\n2026-3-4-5h6m7s plain\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("ignored stack"), std::string::npos);
}

// The Windows variant ends the message and the stack with CR LF; the stamp line keeps LF.
class WindowsLoggerTest : public SyncLoggerTest {
    // The line ending depends on the platform, which is chosen in the world's options.
    void Configure(Engine::WorldOptions& o) override { o.platform = Engine::RuntimePlatform::WindowsPlayer; }
};

TEST_F(WindowsLoggerTest, EntriesEndWithCrLf) {
    auto* logger = AddLogger<SyncLogger>();
    logger->OnLog("boom", "frame1\nframe2", Engine::LogType::Error);
    logger->OnLog("plain", "ignored stack", Engine::LogType::Log);
    logger->ForceWriteLog();
    // Line feeds inside the stack are left alone; only the ends of the message and of the stack
    // get CR LF.
    EXPECT_EQ(ReadFile(), "2026-3-4-5-6-7\n2026-3-4-5h6m7s " + LogPath().string() +
                              "\r\n2026-3-4-5h6m7s boom\r\nframe1\nframe2\r\n2026-3-4-5h6m7s plain\r\n");
}

TEST_F(SyncLoggerTest, AppendsOnlyPastThresholdAndFlushesAtQuit) {
    AddLogger<SyncLogger>();
    const std::string stampOnly = ReadFile();
    const std::string msg(1000, 'x');
    // An entry takes 1017 characters: 16 for stamp and space, 1000 for the message and a line
    // feed. Three make 3051 plus the path entry; the fourth brings 4068 plus the path entry, which
    // passes 4096.
    for (int i = 0; i < 3; ++i) Engine::Debug::Log(msg);
    EXPECT_EQ(ReadFile(), stampOnly);  // under 4096 characters: still buffered
    Engine::Debug::Log(msg);
    // Passing the threshold writes the whole buffer, the three earlier messages included.
    EXPECT_EQ(CountOf(ReadFile(), msg), 4u);
    Engine::Debug::Log("tail entry");
    world->Shutdown();
    EXPECT_NE(ReadFile().find("tail entry"), std::string::npos);
}

class ReadLogTest : public SyncLoggerTest {
protected:
    SyncLogger* WithFileOf(size_t bytes) {
        // The logger starts first and its file is overwritten afterwards, so the file holds the
        // body alone, with no stamp line.
        auto* logger = AddLogger<SyncLogger>();
        std::string body;
        while (body.size() < bytes) body += "line " + std::to_string(body.size()) + "\n";
        // The loop adds whole lines and may overshoot; this cuts to the exact size. Each line
        // names its own offset, so a read from the wrong place shows in a comparison.
        body.resize(bytes);
        WriteFile(body);
        mBody = body;
        return logger;
    }
    std::string mBody;
};

TEST_F(ReadLogTest, RangesAndLength) {
    auto* logger = WithFileOf(9000);
    // A range past the end is clipped: 100 bytes from 8990 give the last 10. A start at or beyond
    // the end gives empty text; those rows use from = 0 because substr throws for a position past
    // the size.
    struct Case {
        int64_t start, length;
        size_t from, count;
    } cases[] = {{0, 100, 0, 100}, {0, 10000, 0, 9000}, {4000, 4200, 4000, 4200}, {8990, 100, 8990, 10},
                 {9000, 5, 0, 0},  {20000, 5, 0, 0},   {0, 0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(logger->ReadLog(c.start, c.length), mBody.substr(c.from, c.count)) << c.start << "," << c.length;
    EXPECT_EQ(logger->GetLogLength(), 9000);
}

TEST_F(ReadLogTest, NegativeArgumentsGiveEmptyText) {
    auto* logger = WithFileOf(1000);
    Engine::LogCapture capture;
    EXPECT_EQ(logger->ReadLog(-1, 5), "");
    EXPECT_EQ(logger->ReadLog(0, -5), "");
    // A negative argument is answered quietly, unlike a missing file, which is reported as an
    // error.
    EXPECT_EQ(capture.Count(Engine::LogType::Error), 0u);
}

TEST_F(ReadLogTest, MissingFileLogsAndGivesEmptyText) {
    auto* logger = WithFileOf(10);
    std::filesystem::remove(LogPath());
    Engine::LogCapture capture;
    EXPECT_EQ(logger->ReadLog(0, 5), "");
    EXPECT_EQ(logger->GetLogLength(), 0);
    // One message after both calls: ReadLog reports the missing file, GetLogLength returns 0
    // silently.
    ASSERT_EQ(capture.Messages().size(), 1u);
    EXPECT_EQ(capture.Messages()[0].condition.rfind("读取log错误", 0), 0u);
    EXPECT_EQ(capture.Messages()[0].type, Engine::LogType::Error);
}

TEST_F(ReadLogTest, SplitCharacterDecodesAsReplacement) {
    auto* logger = AddLogger<SyncLogger>();
    WriteFile("ab\xE8\xAF\xBB");  // "ab读"
    // Four bytes cut the three-byte character after its second byte, and the two left over decode
    // to a single U+FFFD. The fifth byte completes it.
    EXPECT_EQ(logger->ReadLog(0, 4), "ab\xEF\xBF\xBD");
    EXPECT_EQ(logger->ReadLog(0, 5), "ab\xE8\xAF\xBB");
}

TEST_F(SyncLoggerTest, BaseLoggerReadsNull) {
    auto* logger = AddLogger<Tarvik::CustomLogger>();
    // Null means that this logger cannot be read at all, which callers can tell from the empty
    // text of a failed or empty read.
    EXPECT_EQ(logger->ReadLog(0, 10), std::nullopt);
    EXPECT_EQ(logger->GetLogLength(), 0);
}


TEST_F(SyncLoggerTest, ScenesAddLoggersByTypeName) {
    Engine::RegisterCoreTypes();
    // Types must be registered before Find can return them by name.
    Tarvik::RegisterLoggerTypes();
    const Engine::TypeInfo* type = Engine::TypeInfo::Find("Tarvik.AsyncLogger");
    ASSERT_TRUE(type && type->CanAdd());
    EXPECT_TRUE(type->FindField("mPreservSeconds"));
    auto* go = Engine::GameObject::Create("FromScene");
    EXPECT_TRUE(dynamic_cast<Tarvik::AsyncLogger*>(type->AddTo(go)));
    // Adding through the type information starts the logger like a direct AddComponent, so the
    // stamp line is already on disk.
    EXPECT_EQ(ReadFile(), "2026-3-4-5-6-7\n");
}

}  // namespace
}  // namespace LoggerTest
