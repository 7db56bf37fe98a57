// The socket manager's frame: drops, tick order, errors, clients made during a tick, its destruction.
#include <gtest/gtest.h>

#include <stdexcept>

#include "SocketFixture.h"

namespace {

using Net::Socket::ISocket;
using Net::Socket::Manager;

// A client that records its ticks and closes into a shared journal.
struct Probe : ISocket {
    Probe(std::string n, std::vector<std::string>& j) : name(std::move(n)), journal(j) {}
    bool Open() override { return true; }
    bool Send(const std::vector<std::uint8_t>&) override { return false; }
    void Update() override {
        journal.push_back("update " + name);
        if (onUpdate) onUpdate();
    }
    bool IsDepraved() override { return depraved; }
    bool IsAvailable() override { return false; }
    // Only marks the probe and journals the call. The manager takes it out of its list at the
    // start of the next frame.
    void Close() override {
        journal.push_back("close " + name);
        depraved = true;
    }
    std::string name;
    // Refers to the fixture's vector, which stays alive through TearDown, where the manager may
    // still close probes and add lines.
    std::vector<std::string>& journal;
    // Runs after the journal entry, so a hook that throws or closes a client still leaves the
    // "update" line of its own probe.
    std::function<void()> onUpdate;
    bool depraved = false;
};

class ManagerTest : public SocketFixture {
protected:
    // Registers the probe by hand and brings the manager into being if there is none yet. The
    // manager shares ownership, so a caller may ignore the returned pointer.
    std::shared_ptr<Probe> Add(const std::string& name) {
        auto p = std::make_shared<Probe>(name, journal);
        Manager::InitAndGet()->AddSocket(p);
        return p;
    }
    std::vector<std::string> journal;
};

TEST_F(ManagerTest, OneObjectKeptAcrossScenes) {
    Manager* m = Manager::InitAndGet();
    EXPECT_EQ(Manager::InitAndGet(), m);
    EXPECT_EQ(m->gameObject()->name(), "Manager");
    EXPECT_EQ(m->gameObject()->scene(), world->DontDestroyScene());
}

TEST_F(ManagerTest, TicksLastRegisteredFirstAndDropsClosedClientsAtFrameStart) {
    auto a = Add("a");
    auto b = Add("b");
    auto c = Add("c");
    RunFrames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"update c", "update b", "update a"}));
    journal.clear();
    // Closed during a tick: still ticked in that frame, gone in the next.
    c->onUpdate = [&] {
        // c ticks before b, so b is closed ahead of its own turn and still gets it. The guard
        // matters in the following frame, where this hook runs again and a second Close would add
        // another journal line.
        if (!b->depraved) b->Close();
    };
    RunFrames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"update c", "close b", "update b", "update a"}));
    journal.clear();
    // Set while b is closed but still registered, so that the drop in the next frame has a
    // callback to release.
    b->onOpen = [] {};
    RunFrames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"update c", "update a"}));
    EXPECT_FALSE(b->onOpen) << "a dropped client's callbacks are released";
    EXPECT_FALSE(Manager::Instance()->Contains(b.get()));
}

TEST_F(ManagerTest, AClientMadeDuringATickIsFirstTickedNextFrame) {
    auto a = Add("a");
    bool added = false;
    a->onUpdate = [&] {
        // The new client is registered behind a and ticks go from last to first, so its place has
        // already been passed in this frame. In the next one it comes before a. The flag keeps
        // later frames from adding more.
        if (!added) Add("new");
        added = true;
    };
    RunFrames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"update a"}));
    journal.clear();
    RunFrames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"update new", "update a"}));
}

TEST_F(ManagerTest, OneFailingClientLeavesTheOthersServed) {
    auto a = Add("a");
    auto b = Add("b");
    auto c = Add("c");
    // b sits between the other two, so one client is ticked before the throw and one after it. The
    // second frame shows that the manager keeps ticking after a failure.
    b->onUpdate = [] { throw std::runtime_error("boom in b"); };
    RunFrames(2);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "update a"), 2);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "update c"), 2);
    EXPECT_TRUE(log->Contains("boom in b"));
}

TEST_F(ManagerTest, ScriptErrorInACallbackLeavesOtherClientsServed) {
    Add("first");  // ticked after the script's client
    Run("t = Host.Net.Socket.Tcp('127.0.0.1', 1, 'bad')\n"
        "t.onError = function() errors = (errors or 0) + 1; error('script boom') end\n"
        "t:Open()");
    // No frame has run since "first" was added, so its tick count must equal the number of frames
    // from here on. One skipped tick, in the frame of the script error or later, would break the
    // equality.
    const auto start = world->time().frameCount;
    ASSERT_TRUE(Until("errors == 1"));
    EXPECT_TRUE(log->Contains("script boom"));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "update first"), world->time().frameCount - start);
}

TEST_F(ManagerTest, DestroyingTheManagerClosesLastRegisteredFirst) {
    Add("a");
    Add("b");
    Add("c");
    // Destroying the object runs the closes at once, without a frame, so the journal holds no
    // "update" lines.
    Engine::Object::DestroyImmediate(Manager::Instance()->gameObject());
    EXPECT_EQ(journal, (std::vector<std::string>{"close c", "close b", "close a"}));
    EXPECT_EQ(Manager::Instance(), nullptr);
}

TEST_F(ManagerTest, DroppedClientsReleaseTheirScriptObjects) {
    // owner holds both clients and their callbacks capture owner, a cycle that passes through
    // native objects. The weak entry can clear only if the manager and the clients let go of the
    // script functions.
    Run("weak = setmetatable({}, {__mode = 'v'})\n"
        "do\n"
        "  local owner = {}\n"
        "  owner.tcp = Host.Net.Socket.Tcp('127.0.0.1', 1, 'g')\n"
        "  owner.tcp.onRecv = function() return owner end\n"
        "  owner.ws = Host.Net.Socket.WebSocket('ws://127.0.0.1:1/', 'g')\n"
        "  owner.ws.onClose = function() return owner end\n"
        "  weak[1] = owner\n"
        "  owner.tcp:Open()\n"
        "  owner.ws:Open()\n"
        "  owner.tcp:Close()\n"
        "  owner.ws:Close()\n"
        "end");
    // Both clients are already closed here. The real time lets their connection work end, and the
    // frames let the manager drop them.
    Settle(50);
    EXPECT_EQ(Manager::Instance()->SocketCount(), 0u);
    // Lua frees an object with a finalizer only in a cycle after the one that finalizes it, hence
    // two collections.
    Run("collectgarbage() collectgarbage()");
    EXPECT_TRUE(Eval("weak[1] == nil"));
}

}  // namespace
