/*
 * Tests file reads and writes that run on the thread pool behind a handle. The caller polls
 * keepWaiting, or a coroutine awaits the handle, and then reads err and, for reads, bytes. A
 * handle needs both finished work and a later frame to end, so the helper alternates between
 * waiting for the pool and running a frame. Failures arrive as text in err.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "HUD/Common/Utils/AsyncIO.h"
#include "platform/async/ThreadPool.h"
#include "platform/core/Application.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using Tarvik::AsyncIO::FileOperation;

class AsyncIOTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        root = Engine::Application::persistentDataPath();
    }
    // Frames of the manual clock take no real time: let the pool finish before each one.
    bool RunUntilDone(const std::function<bool()>& pred) {
        // The limit turns a handle that never ends into a failed test instead of a hang.
        for (int i = 0; i < 100; ++i) {
            if (pred()) return true;
            Engine::ThreadPool::Default().WaitIdle();
            RunFrames(1);
        }
        // One last look, since the final frame may have completed the work.
        return pred();
    }
    fs::path root;
};

TEST_F(AsyncIOTest, WriteThenReadRoundTrip) {
    const std::string path = (root / "data.bin").string();
    // The explicit length keeps the leading zero byte, which would otherwise end the string at
    // once.
    auto write = FileOperation::CoWriteAllBytes(path, std::string("\0abc", 4));
    // The work ends quickly, yet the handle never finishes in the frame that created it.
    Engine::ThreadPool::Default().WaitIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // No frame has run since the handle was made, so it still waits although the pool is idle.
    EXPECT_TRUE(write->keepWaiting());
    ASSERT_TRUE(RunUntilDone([&] { return !write->keepWaiting(); }));
    EXPECT_EQ(write->err(), std::nullopt);
    auto read = FileOperation::CoReadAllBytes(path);
    EXPECT_TRUE(read->keepWaiting());
    ASSERT_TRUE(RunUntilDone([&] { return !read->keepWaiting(); }));
    EXPECT_EQ(read->bytes(), std::string("\0abc", 4));
    EXPECT_EQ(read->err(), std::nullopt);
}

TEST_F(AsyncIOTest, FailuresEndWithErr) {
    // The four operations run side by side. A missing parent folder is not created but reported.
    // The outside path resolves to x.bin one level above the data folder, and the last path lies
    // elsewhere altogether.
    Tarvik::AsyncIO::CoReadAllBytes missing((root / "missing.bin").string());
    Tarvik::AsyncIO::CoWriteAllBytes noFolder((root / "no" / "folder.bin").string(), "x");
    Tarvik::AsyncIO::CoReadAllBytes outside((root / ".." / "Cache" / ".." / "x.bin").string());
    Tarvik::AsyncIO::CoWriteAllBytes outsideWrite("/tmp/hub-escape.bin", "x");
    ASSERT_TRUE(RunUntilDone([&] {
        return !missing.keepWaiting() && !noFolder.keepWaiting() && !outside.keepWaiting() &&
               !outsideWrite.keepWaiting();
    }));
    ASSERT_TRUE(missing.err());
    EXPECT_NE(missing.err()->find("Could not find file"), std::string::npos) << *missing.err();
    // A failed read leaves bytes unset, which differs from the empty text of an empty file.
    EXPECT_EQ(missing.bytes(), std::nullopt);
    EXPECT_TRUE(noFolder.err());
    ASSERT_TRUE(outside.err());
    EXPECT_NE(outside.err()->find("is denied"), std::string::npos);
    EXPECT_TRUE(outsideWrite.err());
    // The refusal has to come before the file is created.
    EXPECT_FALSE(fs::exists("/tmp/hub-escape.bin"));
}

// A routine yields on the handle like a script does.
class Reader : public Engine::MonoBehaviour {
public:
    // The path is taken by value because the coroutine outlives the call, and a reference to the
    // caller's temporary string would dangle after the first suspension.
    Engine::Routine Run(std::string path) {
        auto op = FileOperation::CoReadAllBytes(path);
        co_await op;
        // The fallback makes a failed read visible in the result.
        result = op->bytes().value_or("<none>");
        done = true;
    }
    std::string result;
    bool done = false;
};

TEST_F(AsyncIOTest, RoutineResumesAfterTheHandleEnds) {
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the read starts.
    std::ofstream(root / "r.txt") << "content";
    auto* reader = Engine::GameObject::Create("R")->AddComponent<Reader>();
    reader->StartCoroutine(reader->Run((root / "r.txt").string()));
    EXPECT_FALSE(reader->done);
    ASSERT_TRUE(RunUntilDone([&] { return reader->done; }));
    EXPECT_EQ(reader->result, "content");
}

TEST_F(AsyncIOTest, HandleMayBeDroppedBeforeItEnds) {
    { auto op = FileOperation::CoWriteAllBytes((root / "dropped.bin").string(), "x"); }
    RunFrames(5);
    // Frames take no real time here, so only this wait makes sure the write has ended. Dropping
    // the handle must not cancel it.
    Engine::ThreadPool::Default().WaitIdle();
    EXPECT_TRUE(fs::exists(root / "dropped.bin"));
}

}  // namespace
