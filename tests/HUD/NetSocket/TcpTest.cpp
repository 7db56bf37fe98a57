// Script TCP clients against real peers on 127.0.0.1, driven from Lua.
#include <gtest/gtest.h>

#include "SocketFixture.h"
#include "support/peers/TcpPeer.h"

using Peer = TestSupport::Peers::TcpPeer;

namespace {

class TcpTest : public SocketFixture {
protected:
    // A client t in Lua, with counters and a record of what reached its callbacks.
    void MakeClient(const std::string& ip, int port, const std::string& name = "n") {
        // The globals are set anew on each call, so a test that loops starts from zero. got joins
        // the received bytes and loses the chunk borders, which is why recvs counts the callbacks
        // separately.
        Run("t = Host.Net.Socket.Tcp('" + ip + "', " + std::to_string(port) + ", '" + name + "')\n"
            "opens, errors, recvs, got = 0, {}, 0, ''\n"
            "t.onOpen = function() opens = opens + 1 end\n"
            "t.onError = function(e) errors[#errors + 1] = e end\n"
            "t.onRecv = function(data, text) recvs = recvs + 1; got = got .. data; textWasNil = text == nil end\n");
    }
    // Builds the start of a log line for a client with id 0. That holds for the first Tcp after
    // the counter was zeroed, as SetUp does, so a loop that makes several clients has to zero it
    // again.
    std::string Prefix(int port, const std::string& name = "n") {
        return "Tcp0【" + name + ":127.0.0.1:" + std::to_string(port) + "】: ";
    }
};

TEST_F(TcpTest, EndpointsAreNumericOnlyForIPv4Text) {
    struct Row {
        std::string ip;
        std::string shown;
    } rows[] = {
        {"192.168.1.10", "192.168.1.10:7000"},
        {"10-0-0-1", "Unspecified/10-0-0-1:7000"},
        {"999.1.1.1", "Unspecified/999.1.1.1:7000"},
        {"localhost", "Unspecified/localhost:7000"},
    };
    for (const auto& row : rows) {
        auto tcp = Net::Socket::Tcp::Create(row.ip, 7000, "e");
        EXPECT_EQ(tcp->GetEndPoint().ToString(), row.shown) << row.ip;
        // Each row takes the next id, so the expected line uses the client's own id and not a
        // fixed 0.
        EXPECT_TRUE(Logged("Tcp" + std::to_string(tcp->GetTcpId()) + "【e:" + row.shown + "】: 构造")) << row.ip;
        tcp->Close();
    }
    // Ports end at 65535, and a larger one is rejected when the client is created, before any
    // Open.
    EXPECT_THROW(Net::Socket::Tcp::Create("127.0.0.1", 70000, "e"), std::invalid_argument);
}

TEST_F(TcpTest, NoIPv4TextIsAHostNameThatMayNotResolve) {
    MakeClient("999.1.1.1", 7000);
    // Open only starts the attempt and returns true. The failed name lookup arrives later through
    // onError.
    EXPECT_TRUE(Eval("t:Open()"));
    ASSERT_TRUE(Until("#errors == 1"));
    EXPECT_EQ(Eval<std::string>("errors[1]"), "HostNotFound");
    EXPECT_TRUE(Logged("Tcp0【n:Unspecified/999.1.1.1:7000】: ErrorCode:HostNotFound"));

    Peer peer;
    // Uses its own globals, because another MakeClient would replace t and its counters.
    Run("t2 = Host.Net.Socket.Tcp('localhost', " + std::to_string(peer.Port()) + ", 'l')\n"
        "t2.onOpen = function() t2open = true end\n"
        "t2:Open()");
    EXPECT_TRUE(Until("t2open == true and t2:IsAvailable()"));
}

TEST_F(TcpTest, TcpAndWebSocketCountIdsApart) {
    Run("a = Host.Net.Socket.Tcp('127.0.0.1', 1, 'a')\n"
        "w = Host.Net.Socket.WebSocket('ws://127.0.0.1:1/', 'w')\n"
        "b = Host.Net.Socket.Tcp('127.0.0.1', 1, 'b')");
    EXPECT_EQ(Eval<int>("a:GetTcpId()"), 0);
    EXPECT_EQ(Eval<int>("w:GetTcpId()"), 0);
    EXPECT_EQ(Eval<int>("b:GetTcpId()"), 1);
    // The counter holds the next id to give out: two Tcp clients took 0 and 1, and the WebSocket
    // between them did not move it.
    EXPECT_EQ(Eval<int>("Host.Net.Socket.Tcp._tcpIdCounter"), 2);
    EXPECT_EQ(Eval<std::string>("Host.Net.Socket.Tcp.IPRegex"), Net::Socket::Tcp::kIPPattern);
}

TEST_F(TcpTest, EchoReachesTheScriptAsBinarySafeBytesWithoutText) {
    Peer peer;
    MakeClient("127.0.0.1", peer.Port());
    EXPECT_FALSE(Eval("t:IsAvailable()"));
    EXPECT_TRUE(Eval("t:Open()"));
    ASSERT_TRUE(Until("opens == 1"));
    EXPECT_TRUE(Logged(Prefix(peer.Port()) + "连上了"));
    EXPECT_TRUE(Eval("t:IsAvailable()"));
    // The doubled backslashes leave the escapes to Lua, which makes four bytes: a, zero, b and
    // 0xFF. Neither the zero nor the byte that is invalid in UTF-8 may cut or change the data.
    EXPECT_TRUE(Eval("t:Send('a\\0b\\255')"));
    ASSERT_TRUE(Until("#got == 4"));
    EXPECT_EQ(Eval<std::string>("got"), std::string("a\0b\xFF", 4));
    EXPECT_TRUE(Eval("textWasNil"));
}

TEST_F(TcpTest, EachReceivedChunkIsOneCallbackOnItsOwnFrame) {
    // A silent peer sends nothing of its own accord, so the chunks written below are the only
    // traffic.
    Peer peer(Peer::Mode::Silent);
    MakeClient("127.0.0.1", peer.Port());
    Run("t:Open()");
    ASSERT_TRUE(Until("opens == 1"));
    // Three chunks arrive before the next frame, received apart unless a loaded machine lets the stack
    // coalesce two of them: whatever was received, every frame hands over exactly one of them.
    for (const char* chunk : {"one", "two", "three"}) {
        peer.Write(chunk);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A frame hands over at most one chunk; one the receiving thread has not read yet comes at a later frame.
    int frames = 0, recvs = 0;
    while (Eval<std::string>("got") != "onetwothree" && frames < 200) {
        RunFrames(1);
        ++frames;
        const int now = Eval<int>("recvs");
        EXPECT_LE(now - recvs, 1) << "frame " << frames;
        // Sleeps only when a frame brought nothing, to give the receiving thread time. The limit
        // of 200 frames ends the loop if a chunk is lost.
        if (now == recvs) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        recvs = now;
    }
    EXPECT_EQ(Eval<std::string>("got"), "onetwothree");
    // Two allows for one merged pair, such as "onetwo" followed by "three".
    EXPECT_GE(recvs, 2);
    // A further frame must bring no callback, which shows that the queue is empty and no chunk is
    // handed over twice.
    RunFrames(1);
    EXPECT_EQ(Eval<int>("recvs"), recvs);
}

TEST_F(TcpTest, RefusedConnectReportsTheErrorNameAndStaysRegistered) {
    int port;
    {
        // The peer lives only in this block, so its port was just in use but has no listener by
        // the time the client connects.
        Peer closed;
        port = closed.Port();
    }
    MakeClient("127.0.0.1", port, "r");
    EXPECT_TRUE(Eval("t:Open()"));
    ASSERT_TRUE(Until("#errors == 1"));
    EXPECT_EQ(Eval<std::string>("errors[1]"), "ConnectionRefused");
    EXPECT_TRUE(Logged(Prefix(port, "r") + "ErrorCode:ConnectionRefused"));
    EXPECT_FALSE(Eval("t:IsAvailable()"));
    // A failed connect does not make the client depraved, and only depraved clients are dropped.
    // The frames run below would have removed it otherwise.
    EXPECT_FALSE(Eval("t:IsDepraved()"));
    Settle(20);
    EXPECT_EQ(Net::Socket::Manager::Instance()->SocketCount(), 1u);
}

TEST_F(TcpTest, PeerCloseOrHalfCloseEndsTheClientAndTheManagerDropsIt) {
    for (Peer::Mode mode : {Peer::Mode::Drop, Peer::Mode::HalfClose}) {
        log->Clear();
        // Prefix expects id 0, so each round zeroes the counter, and the log is cleared so that
        // lines of the first round cannot satisfy the second.
        Net::Socket::Tcp::_tcpIdCounter = 0;
        Peer peer(mode);
        MakeClient("127.0.0.1", peer.Port());
        Run("t:Open()");
        ASSERT_TRUE(Until("t:IsDepraved()"));
        EXPECT_TRUE(Logged(Prefix(peer.Port()) + "收到0字节"));
        EXPECT_TRUE(Logged(Prefix(peer.Port()) + "尝试Close"));
        // Being depraved only marks the client. The next frame start removes it from the manager
        // and releases its callbacks.
        RunFrames(1);
        EXPECT_EQ(Net::Socket::Manager::Instance()->SocketCount(), 0u);
        EXPECT_TRUE(Eval("t.onOpen == nil and t.onRecv == nil"));
        EXPECT_FALSE(Eval("t:Open()"));
    }
}

TEST_F(TcpTest, SendBeforeOpenFailsAndCloseBeforeOpenClearsAtOnce) {
    MakeClient("127.0.0.1", 9);
    EXPECT_FALSE(Eval("t:Send('x')"));
    EXPECT_TRUE(Logged(Prefix(9) + "发送时未连接"));
    // onClose is set just to show that it is cleared too. With no connection to wind down, Close
    // clears all the callbacks within the call, so they are checked before any frame runs.
    Run("t.onClose = function() end\nt:Close()");
    EXPECT_TRUE(Logged(Prefix(9) + "尝试Close"));
    EXPECT_TRUE(Eval("t.onOpen == nil and t.onError == nil and t.onRecv == nil and t.onClose == nil"));
    EXPECT_TRUE(Eval("t:IsDepraved() and not t:IsAvailable()"));
    RunFrames(1);
    EXPECT_EQ(Net::Socket::Manager::Instance()->SocketCount(), 0u);
    EXPECT_FALSE(Eval("t:Open()"));
}

TEST_F(TcpTest, SecondOpenClosesThePreviousConnection) {
    Peer peer;
    MakeClient("127.0.0.1", peer.Port());
    Run("t:Open()");
    ASSERT_TRUE(Until("opens == 1"));
    Run("t:Open()");
    ASSERT_TRUE(Until("opens == 2"));
    // The peer has seen the first connection end, so the echo below can only come over the second
    // one.
    EXPECT_TRUE(peer.WaitEnded(1));
    EXPECT_TRUE(Eval("t:Send('after')"));
    ASSERT_TRUE(Until("got == 'after'"));
    EXPECT_EQ(peer.Connections(), 2u);
}

TEST_F(TcpTest, SendsFromTwoThreadsArriveWholeAndInOrderThroughASlowReader) {
    // A slow reader lets the unsent data pile up, so the sends of both threads overlap while
    // earlier bytes are still waiting.
    Peer peer(Peer::Mode::SlowReader);
    auto tcp = Net::Socket::Tcp::Create("127.0.0.1", peer.Port(), "s");
    tcp->Open();
    ASSERT_TRUE(Wait([&] { return tcp->IsAvailable(); }));
    constexpr int kPerThread = 100;
    constexpr size_t kSize = 4096;
    std::vector<std::thread> senders;
    for (int t = 0; t < 2; ++t)
        senders.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const std::string b = Block(t, i, kSize);
                tcp->Send(std::vector<std::uint8_t>(b.begin(), b.end()));
            }
        });
    for (auto& s : senders) s.join();
    // 2 threads with 100 blocks of 4096 bytes make 819200 bytes.
    ASSERT_TRUE(peer.WaitReceived(2 * kPerThread * kSize, std::chrono::seconds(60)));
    const std::string all = peer.Received();
    std::vector<std::string> blocks;
    // TCP keeps no message borders, so the stream is cut every 4096 bytes. The cuts fall on block
    // starts only if no send was split by bytes of the other thread.
    for (size_t i = 0; i < all.size(); i += kSize) blocks.push_back(all.substr(i, kSize));
    CheckBlocks(blocks, 2, kPerThread);
}

TEST_F(TcpTest, DroppingAClientMidTransferIsSafe) {
    Peer peer;
    for (int i = 0; i < 20; ++i) {
        auto tcp = Net::Socket::Tcp::Create("127.0.0.1", peer.Port(), "d");
        tcp->Open();
        ASSERT_TRUE(Wait([&] { return tcp->IsAvailable(); }));
        // 256 KiB followed directly by Close makes it likely that data is still moving when the
        // client goes.
        std::vector<std::uint8_t> big(256 * 1024, 'x');
        tcp->Send(big);
        tcp->Close();
        // The frame makes the manager give up its reference, and the end of the loop body releases
        // the one held here.
        RunFrames(1);
    }
    EXPECT_EQ(Net::Socket::Manager::Instance()->SocketCount(), 0u);
}

}  // namespace
