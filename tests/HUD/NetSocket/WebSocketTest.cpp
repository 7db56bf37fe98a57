// Script WebSocket clients against real ws and wss peers on 127.0.0.1, driven from Lua.
#include <gtest/gtest.h>

#include <functional>

#include "SocketFixture.h"
#include "platform/net/HttpClient.h"
#include "platform/net/WebSocketClient.h"
#include "support/peers/TestCa.h"
#include "support/peers/WebSocketPeer.h"

using Peer = TestSupport::Peers::WebSocketPeer;

namespace {

// A peer that answers nothing (the test scripts it), optionally reading slowly.
Peer::Options Quiet(bool slowReader = false) {
    Peer::Options o;
    o.echo = false;
    o.slowReader = slowReader;
    return o;
}

// An echo peer over TLS with the certificate of ca.
Peer::Options Tls(const TestSupport::Peers::TestCa& ca) {
    Peer::Options o;
    o.certFile = ca.certFile;
    o.keyFile = ca.keyFile;
    return o;
}

class WebSocketTest : public SocketFixture {
protected:
    void TearDown() override {
        // The CA file is a static setting of HttpClient that also applies to wss clients, so it is
        // cleared to keep one test's choice from reaching the next.
        Engine::Net::HttpClient::SetCaFile("");
        SocketFixture::TearDown();
    }
    // A client w with a record of its callbacks in order ("open", "error:<text>", "recv:<text>", "close").
    void MakeClient(const std::string& url) {
        // The callbacks look up the globals when they run, so an older client that still fires
        // would write into the new tables. Tests that loop therefore wait for the close and let
        // some frames pass before they make the next client.
        Run("w = Host.Net.Socket.WebSocket('" + url + "', 'w')\n"
            "events, closes, recvs = {}, 0, {}\n"
            "w.onOpen = function() events[#events + 1] = 'open' end\n"
            "w.onError = function(e) events[#events + 1] = 'error' end\n"
            "w.onRecv = function(data, text) recvs[#recvs + 1] = {data = data, text = text} end\n"
            "w.onClose = function() closes = closes + 1; events[#events + 1] = 'close' end\n");
    }
    void OpenClient(const std::string& url) {
        MakeClient(url);
        // A failed ASSERT leaves only this helper, and the calling test continues with its own
        // checks.
        ASSERT_TRUE(Eval("w:Open()"));
        ASSERT_TRUE(Until("events[1] == 'open'"));
    }
    std::string Events() { return Eval<std::string>("table.concat(events, ',')"); }
};

TEST_F(WebSocketTest, TextAndBinaryMessagesGiveBytesAndTheirUtf8Text) {
    Peer peer(Quiet());
    OpenClient(peer.Url());
    EXPECT_TRUE(Logged("Tcp0【w】: 连上了"));
    EXPECT_TRUE(Eval("w:IsAvailable()"));
    peer.Send("h\xC3\xA9llo", true);
    // The literal is split because the A would otherwise be read as another hex digit of \xFF. The
    // length of 3 keeps the trailing zero byte.
    peer.Send(std::string("\xFF" "A\0", 3), false);
    ASSERT_TRUE(Until("#recvs == 2"));
    EXPECT_EQ(Eval<std::string>("recvs[1].data"), "h\xC3\xA9llo");
    EXPECT_EQ(Eval<std::string>("recvs[1].text"), "h\xC3\xA9llo");
    EXPECT_EQ(Eval<std::string>("recvs[2].data"), std::string("\xFF" "A\0", 3));
    // data stays raw, while in text the invalid byte 0xFF becomes U+FFFD, which is the three bytes
    // EF BF BD. With the A and the zero byte that gives 5.
    EXPECT_EQ(Eval<std::string>("recvs[2].text"), std::string("\xEF\xBF\xBD" "A\0", 5));
}

TEST_F(WebSocketTest, EveryQueuedEventIsDeliveredInOneFrame) {
    Peer peer(Quiet());
    OpenClient(peer.Url());
    for (const char* m : {"a", "b", "c"}) peer.Send(m, true);
    peer.SendClose();
    // The close handshake ends once the client has read everything before it; the client queues its close just
    // after it stops being available (no frame runs meanwhile, so nothing is delivered yet).
    ASSERT_TRUE(peer.WaitEnded(1));
    // Waits for at most 500 times 10 ms, about 5 seconds, and deliberately runs no frame, since a
    // frame would deliver events early.
    for (int i = 0; i < 500 && Eval("w:IsAvailable()"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // This single frame must hand over four events, the three messages and the close. A Tcp client
    // would need a frame for each chunk.
    RunFrames(1);
    EXPECT_EQ(Eval<std::string>("recvs[1].text .. recvs[2].text .. recvs[3].text"), "abc");
    EXPECT_EQ(Eval<int>("closes"), 1);
}

TEST_F(WebSocketTest, SendsTextAndBinaryAndTheProxyLine) {
    Peer peer(Quiet());
    MakeClient(peer.Url());
    Run("w:SendInitProxyData('10.0.0.5', 9000)");  // before Open: nothing
    EXPECT_FALSE(Eval("w:SendText('early')"));
    EXPECT_TRUE(Logged("Tcp0【w】: 发送时未连接"));
    Run("w:Open()");
    ASSERT_TRUE(Until("events[1] == 'open'"));
    // Lua's assert turns a false return from either send into a script error. The proxy line has
    // no such check; its effect is seen at the peer.
    Run("w:SendInitProxyData('10.0.0.5', 9000)\n"
        "assert(w:Send('\\1\\2\\0'))\n"
        "assert(w:SendText('tail'))");
    // The proxy line and the text sent before the connection was open must not show up later. If
    // they had been queued, they would come first and shift the entries checked below.
    ASSERT_TRUE(peer.WaitMessages(3));
    const auto got = peer.Received();
    EXPECT_EQ(got[0].data, "10.0.0.5:9000");
    EXPECT_TRUE(got[0].text);
    EXPECT_EQ(got[1].data, std::string("\1\2\0", 3));
    EXPECT_FALSE(got[1].text);
    EXPECT_EQ(got[2].data, "tail");
    EXPECT_EQ(peer.LastTarget(), "/");
}

TEST_F(WebSocketTest, OnCloseComesOnceWhoeverEndsTheConnection) {
    // A dropped connection and broken frames count as errors, and the oversized row is one byte
    // above 16 MiB. A close by the script, a close frame and an empty message end the client
    // without onError.
    struct Row {
        const char* name;
        std::function<void(Peer&)> end;
        bool error;  // onError before onClose
    } rows[] = {
        {"script Close", [this](Peer&) { Run("w:Close()"); }, false},
        {"close frame", [](Peer& p) { p.SendClose(); }, false},
        {"drop", [](Peer& p) { p.Drop(); }, true},
        {"bad opcode", [](Peer& p) { p.SendRaw(Peer::BadOpcodeFrame()); }, true},
        {"bad length", [](Peer& p) { p.SendRaw(Peer::BadLengthFrame()); }, true},
        {"invalid UTF-8 text", [](Peer& p) { p.SendRaw(Peer::InvalidUtf8TextFrame()); }, true},
        {"oversized", [](Peer& p) { p.SendRaw(Peer::OversizedFrame(16 * 1024 * 1024 + 1)); }, true},
        {"empty message", [](Peer& p) { p.Send("", true); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        log->Clear();
        Peer peer(Quiet());
        OpenClient(peer.Url());
        row.end(peer);
        ASSERT_TRUE(Until("closes == 1"));
        // Leaves time for a second onClose that might come late, since the wait above stops at the
        // first.
        Settle(30);
        EXPECT_EQ(Eval<int>("closes"), 1);
        EXPECT_EQ(Events(), row.error ? "open,error,close" : "open,close");
        // Only the tail of the line is matched, because the id counter is not zeroed between rows
        // and the number in front grows.
        EXPECT_TRUE(Logged("】: Closed"));
        EXPECT_EQ(Eval<int>("#recvs"), 0);
        EXPECT_TRUE(Eval("w.onClose == nil and w.onRecv == nil"));
        EXPECT_FALSE(Eval("w:IsAvailable()"));
        Run("w:Close()");
    }
}

TEST_F(WebSocketTest, EmptyMessageClosesTheClient) {
    Peer peer(Quiet());
    OpenClient(peer.Url());
    // A binary message this time, where the table above uses an empty text message. Both end the
    // client and neither reaches onRecv.
    peer.Send("", false);
    ASSERT_TRUE(Until("closes == 1"));
    EXPECT_TRUE(Logged("Tcp0【w】: 收到0字节"));
    EXPECT_TRUE(Eval("w:IsDepraved()"));
    EXPECT_TRUE(peer.WaitEnded(1));
    EXPECT_EQ(peer.ClosedByClient(), 1u);
}

TEST_F(WebSocketTest, FailedConnectGivesOnErrorThenOnClose) {
    int port;
    {
        Peer gone;
        port = gone.Port();
    }
    // Three ways to fail: a port whose listener has gone, a scheme that is not ws or wss, and a
    // host under .invalid, a domain reserved so that it never resolves.
    for (const std::string& url : {"ws://127.0.0.1:" + std::to_string(port) + "/", std::string("http://x/"),
                                  std::string("ws://no.such.host.invalid/")}) {
        SCOPED_TRACE(url);
        log->Clear();
        MakeClient(url);
        Run("w:Open()");
        ASSERT_TRUE(Until("closes == 1"));
        Settle(10);
        EXPECT_EQ(Events(), "error,close");
        EXPECT_TRUE(Logged("】: WebSocket Error Msg:"));
        EXPECT_FALSE(Eval("w:IsDepraved()"));
        // The client is not depraved after a failed connect, so it takes this Close to retire it
        // before the next row.
        Run("w:Close()");
    }
}

TEST_F(WebSocketTest, SecondOpenClosesThePreviousConnectionAndOpenAfterCloseFails) {
    Peer peer;
    OpenClient(peer.Url());
    Run("w:Open()");
    // A close event from the replaced connection would take a place in this list, so the exact
    // "open,open" shows that only the two opens were reported.
    ASSERT_TRUE(Until("#events == 2"));
    EXPECT_EQ(Events(), "open,open");
    EXPECT_TRUE(peer.WaitEnded(1));
    Settle(20);
    // Replacing a connection is not a close for the script: the peer sees the first one end, but
    // onClose is kept for the Close below.
    EXPECT_EQ(Eval<int>("closes"), 0);
    Run("w:Close()");
    ASSERT_TRUE(Until("closes == 1"));
    EXPECT_FALSE(Eval("w:Open()"));
    RunFrames(1);
    EXPECT_EQ(Net::Socket::Manager::Instance()->SocketCount(), 0u);
}

TEST_F(WebSocketTest, SendsFromTwoThreadsArriveWholeAndInOrderThroughASlowReader) {
    Peer peer(Quiet(true));
    auto ws = Net::Socket::WebSocket::Create(peer.Url(), "s");
    ws->Open();
    ASSERT_TRUE(Wait([&] { return ws->IsAvailable(); }));
    constexpr int kPerThread = 100;
    std::vector<std::thread> senders;
    for (int t = 0; t < 2; ++t)
        senders.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const std::string b = Block(t, i, 8192);
                // One thread sends text and the other binary, so a message that took on the type
                // of its neighbour would be noticed on the receiving side.
                if (t == 0) ws->SendText(b);
                else ws->Send(std::vector<std::uint8_t>(b.begin(), b.end()));
            }
        });
    for (auto& s : senders) s.join();
    ASSERT_TRUE(peer.WaitMessages(2 * kPerThread, std::chrono::seconds(60)));
    std::vector<std::string> blocks;
    for (const auto& m : peer.Received()) {
        // Blocks of thread 0 begin with the character 0, and that thread is the one that sent
        // text. Messages keep their borders, so unlike the TCP test no cutting is needed.
        EXPECT_EQ(m.text, m.data[0] == '0');
        blocks.push_back(m.data);
    }
    CheckBlocks(blocks, 2, kPerThread);
}

TEST_F(WebSocketTest, SendingWhileClosingIsClean) {
    Peer peer;
    auto ws = Net::Socket::WebSocket::Create(peer.Url(), "c");
    // A plain int is enough, because onClose is delivered by the frames that this thread runs and
    // not by the sender thread.
    int closes = 0;
    ws->onClose = [&] { ++closes; };
    ws->Open();
    ASSERT_TRUE(Wait([&] { return ws->IsAvailable(); }));
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        while (!stop) ws->SendText("x");
    });
    // Lets the sender get going, so that Close falls among its calls.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ws->Close();
    // EXPECT and not ASSERT, because a return from here would destroy a thread that has not been
    // joined and end the whole process. The flag and the join must be reached in every case.
    EXPECT_TRUE(Wait([&] { return closes == 1; }));
    stop = true;
    sender.join();
    EXPECT_FALSE(ws->IsAvailable());
    EXPECT_FALSE(ws->SendText("late"));
}

TEST_F(WebSocketTest, DroppingAPlatformClientMidConnectOrMidTransferIsSafe) {
    Peer peer;
    for (int i = 0; i < 10; ++i) {
        // Destroyed straight after Connect, with no frame in between, so the connection attempt is
        // still open when its owner goes.
        auto connecting = std::make_unique<Engine::Net::WebSocketClient>(peer.Url());
        connecting->Connect();
        connecting.reset();

        auto busy = std::make_unique<Engine::Net::WebSocketClient>(peer.Url());
        bool opened = false;
        busy->OnOpen = [&] { opened = true; };
        busy->Connect();
        ASSERT_TRUE(Wait([&] { return opened; }));
        // Queues 4 MiB in pieces of 1 MiB, so the client is destroyed on the next line with data
        // most likely still unsent.
        for (int k = 0; k < 4; ++k) busy->Send(std::vector<std::uint8_t>(1 << 20, 'b'));
        busy.reset();
        RunFrames(1);
    }
    // Ten connections were seen to open, one per round, and all of them must end. The abandoned
    // attempts may or may not have got as far as the peer, so they are not counted on.
    EXPECT_TRUE(peer.WaitEnded(10));
}

class SecureWebSocketTest : public WebSocketTest {
protected:
    void SetUp() override {
        WebSocketTest::SetUp();
        // Both sets of files lie in the test's own folder. The client is only ever given the first
        // CA, so a server with a certificate from the second has an issuer it does not know.
        ca = TestSupport::Peers::TestCa::Make(dir->path() / "ca");
        other = TestSupport::Peers::TestCa::Make(dir->path() / "other", "Unknown Test CA");
    }
    TestSupport::Peers::TestCa ca, other;
};

TEST_F(SecureWebSocketTest, WssVerifiesTheChainAndTheHostName) {
    // Must be set before the first wss client connects, or the test's own CA would be unknown to
    // it.
    Engine::Net::HttpClient::SetCaFile(ca.caFile.string());
    Peer good(Tls(ca));
    OpenClient(good.Url("localhost"));
    Run("w:SendText('secure')");
    ASSERT_TRUE(Until("#recvs == 1"));
    EXPECT_EQ(Eval<std::string>("recvs[1].text"), "secure");
    Run("w:Close()");
    ASSERT_TRUE(Until("closes == 1"));

    // Each row breaks one condition and keeps the other: the known CA with a host name that does
    // not match, then the matching name with an unknown CA.
    struct Row {
        const char* name;
        const TestSupport::Peers::TestCa* server;
        std::string host;
    } rows[] = {
        {"wrong host name", &ca, "127.0.0.1"},
        {"unknown CA", &other, "localhost"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Peer peer(Tls(*row.server));
        MakeClient(peer.Url(row.host));
        Run("w:Open()");
        ASSERT_TRUE(Until("closes == 1"));
        EXPECT_EQ(Events(), "error,close");
        // The peer counts no connection, so the client gave up during the TLS handshake and not
        // after a WebSocket had been set up.
        EXPECT_EQ(peer.Connections(), 0u);
        Run("w:Close()");
    }
}

}  // namespace
