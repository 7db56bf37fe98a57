/*
 * Exercises the logging calls: messages from worker threads, logging from inside a listener, and
 * the type attached to each kind of message. A message logged on the main thread reaches listeners
 * before the call returns, while one from another thread waits for the next frame. Listeners
 * capture locals of the test by reference, so they are removed by id before those locals go away.
 */
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {

class Log : public TestSupport::EngineFixture {};

TEST_F(Log, MessagesFromFourThreadsArriveOnceInOrderOnTheMainThread) {
    constexpr int kThreads = 4, kPerThread = 500;
    // Maps a thread number to its message numbers in order of arrival. No lock is needed as long
    // as delivery stays on the main thread, which offMain checks.
    std::map<int, std::vector<int>> seen;
    bool offMain = false;
    int id = Debug::AddListener([&](const std::string& c, const std::string&, LogType) {
        if (!Debug::IsMainThread()) offMain = true;
        int t = 0, n = 0;
        // Both numbers must parse, so an unrelated message is ignored.
        if (std::sscanf(c.c_str(), "t%d m%d", &t, &n) == 2) seen[t].push_back(n);
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kPerThread; ++i) Debug::Log("t" + std::to_string(t) + " m" + std::to_string(i));
        });
    for (auto& th : threads) th.join();
    EXPECT_TRUE(seen.empty());  // nothing delivered off the main thread
    RunFrames(1);
    Debug::RemoveListener(id);
    EXPECT_FALSE(offMain);
    ASSERT_EQ(seen.size(), static_cast<size_t>(kThreads));
    for (auto& [t, v] : seen) {
        ASSERT_EQ(v.size(), static_cast<size_t>(kPerThread)) << "thread " << t;
        // Order is promised within one thread only; nothing is assumed about how the threads
        // interleave.
        for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(v[i], i);
    }
}

TEST_F(Log, ListenerThatLogsDoesNotRecurse) {
    // Its message reaches every listener once the delivery returns; what it logs then goes to stderr only.
    std::vector<std::string> first, second;
    int id = Debug::AddListener([&](const std::string& c, const std::string&, LogType) {
        first.push_back(c);
        Debug::LogWarning("from listener after " + c);
    });
    // Registered second, so seeing "hello" first here proves that the nested warning was held back
    // and not delivered in the middle of the first message.
    int id2 = Debug::AddListener([&](const std::string& c, const std::string&, LogType) { second.push_back(c); });
    Debug::Log("hello");
    Debug::RemoveListener(id);
    Debug::RemoveListener(id2);
    const std::vector<std::string> expected{"hello", "from listener after hello"};
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected);
}

TEST_F(Log, LevelsStackTextAndCapture) {
    LogCapture cap;
    Debug::Log("a");
    Debug::LogWarning("b");
    Debug::LogError("c");
    Debug::LogException(std::runtime_error("d"));
    Debug::Assert(true, "not shown");
    Debug::Assert(false, "e");
    // Six calls give five messages, because an assertion that holds logs nothing. Index 4 is
    // therefore the failed one.
    ASSERT_EQ(cap.Messages().size(), 5u);
    EXPECT_EQ(cap.Messages()[0].type, LogType::Log);
    EXPECT_EQ(cap.Messages()[1].type, LogType::Warning);
    EXPECT_EQ(cap.Messages()[2].type, LogType::Error);
    EXPECT_FALSE(cap.Messages()[2].stackTrace.empty());
    EXPECT_EQ(cap.Messages()[3].condition, "d");
    EXPECT_EQ(cap.Messages()[3].type, LogType::Exception);
    EXPECT_EQ(cap.Messages()[4].type, LogType::Assert);
}

}  // namespace
