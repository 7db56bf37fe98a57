#pragma once
// A world, a Lua state with Host.Net.Socket, fresh id counters and a log capture; frames run in real time
// (the clients' I/O does) until a condition holds.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HUD/Common/Net/Socket/Manager.h"
#include "HUD/Common/Net/Socket/SocketLua.h"
#include "HUD/Common/Net/Socket/Tcp.h"
#include "HUD/Common/Net/Socket/WebSocket.h"
#include "platform/core/Debug.h"
#include "platform/lua/Lua.h"
#include "support/EngineFixture.h"

class SocketFixture : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        lua = std::make_unique<Engine::Lua::LuaState>();
        Net::Socket::PublishSocketToLua(*lua);
        Net::Socket::Tcp::_tcpIdCounter = 0;
        Net::Socket::WebSocket::_tcpIdCounter = 0;
        log = std::make_unique<Engine::LogCapture>();
    }
    void TearDown() override {
        // The manager holds callbacks with script functions: it goes before the state.
        if (auto* m = Net::Socket::Manager::Instance()) Engine::Object::DestroyImmediate(m->gameObject());
        log.reset();
        lua.reset();
        EngineFixture::TearDown();
    }
    void Run(const std::string& chunk) { lua->DoString(chunk, "test"); }
    template <class T = bool>
    T Eval(const std::string& expr) {
        return lua->Eval<T>("return " + expr, "test");
    }
    // Ticks (1 ms apart in real time) until the Lua expression is true.
    bool Until(const std::string& expr, int maxFrames = 5000) {
        return RunUntil(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return Eval(expr);
            },
            maxFrames);
    }
    // Ticks (1 ms apart in real time) until pred() holds.
    bool Wait(const std::function<bool()>& pred, int maxFrames = 5000) {
        return RunUntil(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return pred();
            },
            maxFrames);
    }
    // Ticks for about ms milliseconds of real time.
    void Settle(int ms = 50) {
        for (int i = 0; i < ms; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            RunFrames(1);
        }
    }
    bool Logged(const std::string& line) const { return log->Contains(line, Engine::LogType::Error); }
    size_t CountLogged(const std::string& line) const {
        size_t n = 0;
        for (const auto& m : log->Messages()) n += m.condition == line;
        return n;
    }

    std::unique_ptr<Engine::Lua::LuaState> lua;
    std::unique_ptr<Engine::LogCapture> log;
};

// Fixed-size blocks: "<thread>:<seq>" then a fill letter of the thread; whole blocks in order per thread.
inline void CheckBlocks(const std::vector<std::string>& blocks, int threads, int perThread) {
    std::map<int, int> next;
    for (const auto& b : blocks) {
        const int thread = b[0] - '0';
        const int seq = std::stoi(b.substr(2, 6));
        ASSERT_EQ(b.find_first_not_of(static_cast<char>('a' + thread), 8), std::string::npos) << "torn block";
        ASSERT_EQ(seq, next[thread]) << "thread " << thread;
        ++next[thread];
    }
    for (int t = 0; t < threads; ++t) EXPECT_EQ(next[t], perThread);
}

inline std::string Block(int thread, int seq, size_t size) {
    char head[9];
    std::snprintf(head, sizeof head, "%d:%06d", thread, seq);
    return std::string(head, 8) + std::string(size - 8, static_cast<char>('a' + thread));
}

