#include <filesystem>
#include <string>

#include "BaseFrame/GameStarter/DebugSceneReference/Logger/AsyncLogger.h"
#include "LoggerFixture.h"
#include "platform/async/ThreadPool.h"
#include "platform/core/Debug.h"

namespace LoggerTest {
namespace {

using Tarvik::AsyncLogger;

class AsyncLoggerTest : public LoggerFixture {
protected:
    // Entries written so far (each entry is one "<stamp> entry-N" line).
    size_t Written() { return CountOf(ReadFile(), " entry-"); }
    // Runs frames of 1 s until the logger starts a write, then waits for that write to end.
    void RunUntilWrite(AsyncLogger* logger, int maxFrames = 20) {
        const size_t before = logger->QueuedCount();
        ASSERT_TRUE(RunUntil([&] { return logger->QueuedCount() != before; }, maxFrames, 1.0));
        Engine::ThreadPool::Default().WaitIdle();
        ASSERT_TRUE(logger->CanWrite());
    }
    void Queue(int n) {
        for (int i = 0; i < n; ++i) Engine::Debug::Log("entry-" + std::to_string(i));
    }
};

TEST_F(AsyncLoggerTest, WritesAtMostHundredPerTenSeconds) {
    auto* logger = AddLogger<AsyncLogger>();
    Queue(249);  // with the path line: 250 entries
    ASSERT_EQ(logger->QueuedCount(), 250u);
    RunFrames(10, 1.0);  // exactly 10 s: not yet
    EXPECT_EQ(logger->QueuedCount(), 250u);
    RunUntilWrite(logger);
    const double first = world->RealtimeSinceStartup();
    EXPECT_GT(first, 10.0);
    EXPECT_EQ(logger->QueuedCount(), 150u);
    EXPECT_EQ(Written(), 99u);  // the path line and 99 entries
    RunUntilWrite(logger);
    EXPECT_GE(world->RealtimeSinceStartup() - first, 10.0);
    EXPECT_EQ(logger->QueuedCount(), 50u);
    RunUntilWrite(logger);
    EXPECT_EQ(logger->QueuedCount(), 0u);
    EXPECT_EQ(Written(), 249u);
}

TEST_F(AsyncLoggerTest, QuitWritesEveryQueuedEntryInOrder) {
    auto* logger = AddLogger<AsyncLogger>();
    Queue(249);
    world->RunFrames(11, 1.0);  // one write of 100 starts on the pool
    EXPECT_EQ(logger->QueuedCount(), 150u);
    Queue(30);
    world->Shutdown();  // waits for the running append, then writes the rest
    const std::string text = ReadFile();
    EXPECT_EQ(CountOf(text, " entry-"), 279u);
    EXPECT_LT(text.find(" entry-248\n"), text.find(" entry-29\n", text.find(" entry-248\n")));
}

TEST_F(AsyncLoggerTest, DestroyWritesQueuedEntries) {
    auto* logger = AddLogger<AsyncLogger>();
    Queue(5);
    Engine::Object::DestroyImmediate(logger->gameObject());
    EXPECT_EQ(Written(), 5u);
    Engine::Debug::Log("entry-after");
    EXPECT_EQ(Written(), 5u);
}

TEST_F(AsyncLoggerTest, FailedAppendIsReportedAndWritingResumes) {
    auto* logger = AddLogger<AsyncLogger>();
    Queue(3);
    // The file becomes a folder: the pool append fails.
    std::filesystem::remove(LogPath());
    std::filesystem::create_directories(LogPath());
    Engine::LogCapture capture;
    RunUntilWrite(logger);
    RunFrames(1);
    EXPECT_EQ(capture.Count(Engine::LogType::Exception), 1u) << capture.Dump();
    EXPECT_TRUE(logger->CanWrite());
    EXPECT_EQ(logger->QueuedCount(), 1u);  // the failure's own entry
}

}  // namespace
}  // namespace LoggerTest
