/*
 * Drives the speech transcriber from script calls and checks it at both ends: what a local gateway
 * peer receives, and which callbacks the script records. A task follows a fixed order: credentials
 * come from the store or through SetToken, the translator connects and sends a start message, the
 * gateway acknowledges it, and only then does audio flow and sentences come back as PullResult.
 * Tests therefore supply credentials, wait in Streaming() and then push frames. The gateway's
 * counts run on through a whole test, so tests with several rounds compare them with a value taken
 * earlier.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "VoiceFixture.h"
#include "platform/voice/MicSignal.h"
#include "support/ToneWav.h"
#include "HUD/Common/Net/Socket/WebSocket.h"
#include "platform/core/Application.h"
#include "platform/net/HttpClient.h"
#include "support/peers/TestCa.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/storage/ProtectedStore.h"

using namespace VoiceTest;
using Tarvik::VoiceTranslateRealTime;

namespace {

// This and kKey have to equal the token and appKey that VoiceFixture::SetUp gives the gateway
// peer, since the tests expect the peer to accept them.
constexpr const char* kGatewayToken = "gw token/1";  // a space and a slash: sent percent-encoded
constexpr const char* kKey = "key-1";

class TranscriberTest : public VoiceFixture {
protected:
    // The base SetUp has to run first: AddTranslator attaches the script's `rec`, which exists
    // only after the fixture has loaded the recorder class. Each test then starts with a
    // translator that is attached but has no task.
    void SetUp() override {
        VoiceFixture::SetUp();
        translator = AddTranslator();
    }
    // Writes the stored entries directly, without SetToken, so that the next start finds them as
    // if an earlier run had left them. `expire` is an absolute Unix time in seconds, such as kNow
    // + 60.
    void Cache(const std::string& token, const std::string& key, long long expire) {
        auto store = Engine::ProtectedStore::ForApplication();
        store->SetString(VoiceTranslateRealTime::TokenKey, token);
        store->SetString(VoiceTranslateRealTime::AppKeyKey, key);
        store->SetInt(VoiceTranslateRealTime::TokenExpireKey, expire);
    }
    // Hands over credentials the way a script does. `expiresIn` is relative to kNow but is sent as
    // an absolute time: 600 becomes 1800000600, and a negative value gives a token that has
    // already run out. Token and key are pasted between single quotes in Lua source, so neither
    // may contain a quote or a backslash.
    void SetToken(long long expiresIn = 600) {
        Run("vt:SetToken('" + std::string(kGatewayToken) + "', '" + kKey + "', " + std::to_string(kNow + expiresIn) + ")");
    }
    // Until the gateway has acknowledged the latest task.
    void Streaming() {
        // A failed ASSERT leaves only this helper, not the calling test, so a timeout here can be
        // followed by further failures from the same test.
        ASSERT_TRUE(Pump([&] { return translator->ServerReady(); }));
    }
    void PushFrames(int n) {
        // 32768 bytes are 16384 samples of 16 bits, or 1.024 s at 16 kHz, the same size as a frame
        // from the engine's observer. The frames go straight to PushByte, so no microphone or
        // voice engine is needed.
        for (int i = 0; i < n; ++i) translator->PushByte(std::vector<std::uint8_t>(32768, static_cast<std::uint8_t>(i)));
    }
    static nlohmann::json Json(const std::string& text) { return nlohmann::json::parse(text); }
    Tarvik::VoiceTranslateRealTime* translator = nullptr;
};

TEST_F(TranscriberTest, InitUsesValidCachedCredentialsOrAsksTheScript) {
    // `expiresIn` is added to kNow. The 0 row pins the boundary: a token that expires exactly now
    // is already too old, so the expiry has to lie after the clock.
    struct Case { const char* what; const char* token; const char* key; long long expiresIn; bool connects; };
    const Case cases[] = {
        {"valid cache", kGatewayToken, kKey, 60, true},
        {"expired", kGatewayToken, kKey, -1, false},
        {"expires now", kGatewayToken, kKey, 0, false},
        {"empty key", kGatewayToken, "", 60, false},
        {"empty token", "", kKey, 60, false},
    };
    // Running total of the connections the gateway should have seen. Rows that must not connect
    // leave it as it is, so the check at the end of the loop also catches an unwanted connection.
    size_t connections = 0;
    for (const auto& c : cases) {
        Cache(c.token, c.key, kNow + c.expiresIn);
        Run("events = {}");
        Run("vt:Init()");
        if (c.connects) {
            ++connections;
            ASSERT_TRUE(gateway->WaitConnections(connections)) << c.what;
            EXPECT_TRUE(Peek().empty()) << c.what;
            // Ends the task, so that the next row starts from an idle translator.
            Run("vt:Stop()");
        } else {
            EXPECT_EQ(Events(), (std::vector<std::string>{"PullToken()"})) << c.what;
        }
        // Six frames, in which an unwanted connection would have time to reach the gateway's
        // count.
        Advance(0.1);
        EXPECT_EQ(gateway->Connections(), connections) << c.what;
    }
    EXPECT_TRUE(log->Contains("【语音识别】上麦"));
}

TEST_F(TranscriberTest, SetTokenStoresCredentialsInTheProtectedStoreOnly) {
    SetToken();
    auto store = Engine::ProtectedStore::ForApplication();
    EXPECT_EQ(store->GetString(VoiceTranslateRealTime::TokenKey).value_or(""), kGatewayToken);
    EXPECT_EQ(store->GetString(VoiceTranslateRealTime::AppKeyKey).value_or(""), kKey);
    EXPECT_EQ(store->GetInt(VoiceTranslateRealTime::TokenExpireKey).value_or(0), kNow + 600);
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey(VoiceTranslateRealTime::TokenKey));
    // Flushes the plain preferences first; a credential put there by mistake would then be in one
    // of the files scanned below.
    Engine::PlayerPrefs::Save();
    for (const auto& f : std::filesystem::recursive_directory_iterator(Engine::Application::persistentDataPath())) {
        if (!f.is_regular_file()) continue;
        std::ifstream in(f.path(), std::ios::binary);
        // The whole file is read as raw bytes, so a credential lying in it unencoded is found
        // whatever the file's format.
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(bytes.find(kGatewayToken), std::string::npos) << f.path();
        EXPECT_EQ(bytes.find("key-1"), std::string::npos) << f.path();
    }
    // Once the start message has arrived the connection is open, so the gateway has already seen
    // the token that is read next.
    ASSERT_TRUE(Pump([&] { return gateway->Messages().size() >= 1; }));
    EXPECT_EQ(gateway->LastToken(), kGatewayToken) << "the gateway decodes the token it was sent";
    EXPECT_EQ(gateway->Refused(), 0u);
}

TEST_F(TranscriberTest, MessagesOfATask) {
    SetToken();
    Streaming();
    const auto texts = gateway->Texts();
    ASSERT_EQ(texts.size(), 1u);
    // Matches the complete text, which pins the order of the fields, the absence of spaces and the
    // absence of extra fields. Only the two ids may vary.
    const std::regex start(
        R"(\{"header":\{"message_id":"[0-9a-f]{32}","task_id":"[0-9a-f]{32}","namespace":"SpeechTranscriber",)"
        R"("name":"StartTranscription","appkey":"key-1"\},"payload":\{"format":"pcm","sample_rate":16000,)"
        R"("enable_punctuation_prediction":true,"enable_inverse_text_normalization":true\}\})");
    EXPECT_TRUE(std::regex_match(texts[0], start)) << texts[0];
    Run("vt:Stop()");
    ASSERT_TRUE(Pump([&] { return gateway->Messages().size() >= 2; }));
    // No audio has been pushed, so the second message is a text as well and index 1 exists.
    const auto stop = Json(gateway->Texts()[1]);
    const auto first = Json(texts[0]);
    EXPECT_EQ(stop["header"]["name"], "StopTranscription");
    EXPECT_EQ(stop["header"]["task_id"], first["header"]["task_id"]);
    // The task id ties the stop to its start, while each message carries an id of its own.
    EXPECT_NE(stop["header"]["message_id"], first["header"]["message_id"]);
    EXPECT_FALSE(stop.contains("payload"));
    EXPECT_TRUE(log->Contains("【语音识别】下麦"));
    SetToken();
    Streaming();
    // Index 2, because the texts so far are start, stop, start.
    const auto next = Json(gateway->Texts()[2]);
    EXPECT_NE(next["header"]["task_id"], first["header"]["task_id"]) << "a new task, a new id";
    // The logged copies leave the key out; no line shows the key, the token or the address.
    bool loggedStart = false;
    for (const auto& m : log->Messages()) {
        // rfind with position 0 can match only at the very beginning, so this tests for the
        // prefix. What follows the prefix has to parse as JSON.
        if (m.condition.rfind("【语音识别】发送:", 0) == 0) {
            loggedStart = true;
            EXPECT_FALSE(Json(m.condition.substr(std::string("【语音识别】发送:").size()))["header"].contains("appkey"));
        }
    }
    EXPECT_TRUE(loggedStart);
    // The token is looked for both as given and percent-encoded, and "/ws/v1" is the path of the
    // gateway URL, so a logged address would be caught too.
    for (const char* secret : {kKey, "gw token", "gw%20token", "/ws/v1"}) EXPECT_FALSE(LoggedAny(secret)) << secret;
}

TEST_F(TranscriberTest, NoAudioBeforeTheAcknowledgement) {
    // The delay opens a window in which the start message has been sent but audio still has to be
    // held back.
    gateway->SetAckDelay(std::chrono::milliseconds(300));
    SetToken();
    ASSERT_TRUE(Pump([&] { return gateway->Messages().size() >= 1; }));
    // ServerReady is asked before each push, so these frames are offered too early on purpose.
    // 1/60 s rounds to one frame per turn, and Streaming() below waits out whatever is left of the
    // delay.
    for (int i = 0; i < 20 && !translator->ServerReady(); ++i) {
        PushFrames(1);
        Advance(1.0 / 60);
    }
    Streaming();
    PushFrames(3);
    ASSERT_TRUE(gateway->WaitAudio(3));
    EXPECT_EQ(gateway->Violations(), 0u);
    // Exactly three: the early frames were dropped, not queued and sent after the acknowledgement.
    EXPECT_EQ(gateway->AudioFrames(), 3u);
    // After the gateway closes, nothing flows until the next task is acknowledged.
    gateway->Close();
    // Waits until the client's own socket reports the close, so that the next push meets a
    // connection known to be gone.
    ASSERT_TRUE(Pump([&] { return !Tarvik::VoiceTranslateRealTime::Shared()->webSocket.load()->IsAvailable(); }));
    PushFrames(2);
    SetToken();
    ASSERT_TRUE(gateway->WaitConnections(2));
    for (int i = 0; i < 20 && !translator->ServerReady(); ++i) {
        PushFrames(1);
        Advance(1.0 / 60);
    }
    Streaming();
    // Gives a stray frame time to arrive before the count is compared with the earlier 3.
    Advance(0.1);
    EXPECT_EQ(gateway->Violations(), 0u);
    EXPECT_EQ(gateway->AudioFrames(), 3u);
}

TEST_F(TranscriberTest, SentencesReachTheScript) {
    // The fixture's gateway ends a sentence after every two audio frames, so the six frames pushed
    // below bring all three results. The nullopt reaches the script as nil.
    gateway->SetResults({std::string("hello world"), std::nullopt, std::string("你好，世界")});
    SetToken();
    Streaming();
    Run("events = {}");
    // Junk between the sentences changes nothing.
    gateway->SendText("not json");
    // From here on the junk is valid JSON of the wrong shape: an array, an event that is not a
    // result, and a header that is a number.
    gateway->SendText("[1,2]");
    gateway->SendText(R"({"header":{"name":"SentenceBegin"}})");
    gateway->SendText(R"({"header":7})");
    PushFrames(6);
    ASSERT_TRUE(Pump([&] { return Peek().size() >= 3; }));
    EXPECT_EQ(Events(), (std::vector<std::string>{"PullResult(hello world)", "PullResult(nil)", "PullResult(你好，世界)"}));
    EXPECT_TRUE(log->Contains("【语音识别】结果:hello world"));
    EXPECT_TRUE(log->Contains("【语音识别】接收消息:not json"));
}

TEST_F(TranscriberTest, StopWithoutAndDuringAConnection) {
    // Idle: nothing sent, nothing logged.
    Run("vt:Stop()");
    Advance(0.1);
    EXPECT_EQ(gateway->Connections(), 0u);
    EXPECT_FALSE(log->Contains("【语音识别】下麦"));
    // Still connecting: the connection is dropped and its refresh never fires.
    SetToken(5);
    Run("vt:Stop()");
    EXPECT_FALSE(translator->RefreshPending());
    // Seven seconds go past the 5 s lifetime of the token, so a refresh left running would have
    // asked for a new one by now.
    Advance(7);
    EXPECT_TRUE(gateway->Texts().empty()) << "no start on an abandoned connection";
    EXPECT_TRUE(Peek().empty()) << "no PullToken";
}

// The Unix clock stands still at kNow throughout; the wait for the refresh passes in frames of
// world time.
TEST_F(TranscriberTest, RefreshAsksOnceWhenTheTokenRunsOut) {
    struct Case { const char* what; long long expiresIn; double firesAt; };
    // A token already past its time waits the 1 s floor instead of asking every frame.
    const Case cases[] = {{"2 s", 2, 2.0}, {"past", -100, 1.0}};
    for (const auto& c : cases) {
        Run("events = {}");
        SetToken(c.expiresIn);
        // Brackets the moment of the call. For "2 s" there must be silence up to 1.8 s and one
        // call by 2.2 s; for "past" the bounds are 0.8 s and 1.2 s.
        Advance(c.firesAt - 0.2);
        EXPECT_TRUE(Peek().empty()) << c.what;
        Advance(0.4);
        // Peek leaves the call in the list, so the count after three more seconds would show a
        // second one.
        EXPECT_EQ(Peek(), (std::vector<std::string>{"PullToken()"})) << c.what;
        Advance(3);
        EXPECT_EQ(CountSeen(R"(PullToken\(\))"), 1u) << c.what;
        Run("vt:Stop()");
    }
}

TEST_F(TranscriberTest, GatewayAddressRules) {
    struct Case { const char* base; const char* url; };
    // The token "a b/c" has to come out as a%20b%2Fc, and a trailing slash on the base must not be
    // doubled. Plain ws works for the two loopback names, with the port kept.
    const Case cases[] = {
        {"wss://speech.example.org", "wss://speech.example.org/ws/v1?token=a%20b%2Fc"},
        {"wss://speech.example.org/", "wss://speech.example.org/ws/v1?token=a%20b%2Fc"},
        {"ws://127.0.0.1:9000", "ws://127.0.0.1:9000/ws/v1?token=a%20b%2Fc"},
        {"ws://localhost:9000", "ws://localhost:9000/ws/v1?token=a%20b%2Fc"},
        {"ws://speech.example.org", ""},
        {"https://speech.example.org", ""},
        {"wss://user@speech.example.org", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(VoiceTranslateRealTime::GatewayUrl(c.base, "a b/c"), c.url) << c.base;
    const auto id = VoiceTranslateRealTime::NewId();
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}")));
    EXPECT_NE(id, VoiceTranslateRealTime::NewId());
}

// The engine's recorded frames reach the gateway and its sentence reaches the script.
TEST_F(TranscriberTest, EndToEndFromTheMicrophoneToTheScript) {
    gateway->SetResults({std::string("end to end")});
    // Publishing the microphone is what starts the transcriber here. With credentials already
    // stored it connects at once and need not ask the script for a token.
    Cache(kGatewayToken, kKey, kNow + 600);
    AddVoiceMgr();
    ASSERT_EQ(Eval<int>("return vm:Init('app', rec)"), 0);
    Run("vm:JoinChannel('room-token', 'room1', 0, '')");
    ASSERT_TRUE(PumpSeen(R"(OnJoinChannelSuccess\(conn,\d+\))"));
    Run("local o = Host.Tarvik.Voice.ChannelMediaOptions() o.clientRoleType = Host.Tarvik.Voice.ClientRole.Broadcaster "
        "o.publishMicrophoneTrack = true vm:UpdateChannelMediaOptions(o)");
    Streaming();
    // Two frames take 2.048 s, which leaves about 0.15 s to spare, and two are what the gateway
    // needs to finish a sentence.
    Advance(2.2);  // two observer frames of 1.024 s
    ASSERT_TRUE(PumpSeen(R"(PullResult\(end to end\))"));
    EXPECT_EQ(gateway->Violations(), 0u);
    for (const auto& m : gateway->Messages())
        if (!m.text) {
            EXPECT_EQ(m.data.size(), 32768u);
        }
}

// A WAV microphone (`hub run --mic FILE` sets voiceMic): the gateway gets its samples, looped; an unreadable file
// records silence and says so.
TEST_F(TranscriberTest, WavMicrophoneReachesTheGateway) {
    const std::string wav = (dir->path() / "mic.wav").string();
    TestSupport::WriteToneWav(wav, 1.3, 700, 0.3);  // 20800 samples: the second frame wraps around
    const std::vector<std::int16_t> samples = Engine::Voice::MicSignal::ReadWav(wav);
    ASSERT_EQ(samples.size(), 20800u);
    struct Case { std::string file; bool readable; };
    const Case cases[] = {{wav, true}, {(dir->path() / "missing.wav").string(), false}};
    AddVoiceMgr();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Has to be set before vm:Init, because the check right after Init expects the file to
        // have been tried by then.
        Tarvik::AppSettings::SetValue(std::string(Tarvik::RtcVoiceSystem::kMicSetting), c.file);
        gateway->SetResults({std::string("heard")});
        Cache(kGatewayToken, kKey, kNow + 600);
        // The gateway keeps the frames of both rounds in one list; this marks where the present
        // round begins.
        const size_t framesBefore = gateway->AudioFrames();
        ASSERT_EQ(Eval<int>("return vm:Init('app', rec)"), 0);
        EXPECT_EQ(LoggedAny("cannot read the microphone file " + c.file), !c.readable);
        Run("vm:JoinChannel('room-token', 'room1', 0, '')");
        ASSERT_TRUE(PumpSeen(R"(OnJoinChannelSuccess\(conn,\d+\))"));
        Run("local o = Host.Tarvik.Voice.ChannelMediaOptions() o.clientRoleType = Host.Tarvik.Voice.ClientRole.Broadcaster "
            "o.publishMicrophoneTrack = true vm:UpdateChannelMediaOptions(o)");
        Streaming();
        // Two observer frames of 1.024 s. Capture counts world time from when its thread wakes, so keep the
        // world running until both arrived rather than for a fixed 2.2 s.
        ASSERT_TRUE(Pump([&] { return gateway->AudioFrames() >= framesBefore + 2; }));
        std::vector<std::string> frames;
        for (const auto& m : gateway->Messages())
            if (!m.text) frames.push_back(m.data);
        ASSERT_GE(frames.size(), framesBefore + 2);
        for (size_t f = 0; f < 2; ++f) {
            const std::string& data = frames[framesBefore + f];
            ASSERT_EQ(data.size(), 32768u);
            for (size_t i = 0; i < 16384; ++i) {
                // Joins two bytes, low byte first. Without the casts to uint8_t a byte of 0x80 or
                // more could be sign-extended where char is signed, and would spoil the upper
                // bits.
                const auto got = static_cast<std::int16_t>(static_cast<std::uint8_t>(data[2 * i]) |
                                                           (static_cast<std::uint8_t>(data[2 * i + 1]) << 8));
                // The file repeats without a gap across frames. In the second frame (f = 1) sample
                // 4416 is 16384 + 4416 = 20800, and 20800 % 20800 = 0, so the file starts again
                // there.
                const std::int16_t want = c.readable ? samples[(f * 16384 + i) % samples.size()] : 0;
                ASSERT_EQ(got, want) << "frame " << f << " sample " << i;
            }
        }
        // Releases the engine, so that the next round's Init sets one up with its own microphone
        // file.
        Run("vm:LeaveChannel() vm:UnInit()");
        Run("vt:Stop()");
    }
    Tarvik::AppSettings::SetValue(std::string(Tarvik::RtcVoiceSystem::kMicSetting), std::string());
}

// A gateway that closes or drops the connection ends the task: no audio until the next task is acknowledged.
TEST_F(TranscriberTest, GatewayCloseOrDropEndsTheTask) {
    struct Case { const char* what; std::function<void()> fault; };
    const Case cases[] = {{"close", [&] { gateway->Close(); }}, {"drop", [&] { gateway->Drop(); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round opens two connections, one before the fault and one after it, so the waits
        // below count on from this value.
        const size_t connections = gateway->Connections();
        SetToken();
        ASSERT_TRUE(gateway->WaitConnections(connections + 1));
        Streaming();
        const size_t frames = gateway->AudioFrames() + 1;  // counted before the push, which may arrive at once
        PushFrames(1);
        ASSERT_TRUE(gateway->WaitAudio(frames));
        c.fault();
        ASSERT_TRUE(Pump([&] { return !translator->ServerReady(); }));
        // The translator already knows that the task is over; the frames run next would let a
        // wrongly sent push reach the gateway before the count is compared.
        PushFrames(2);
        Advance(0.2);
        EXPECT_EQ(gateway->AudioFrames(), frames) << "nothing sent on a dead task";
        SetToken();
        ASSERT_TRUE(gateway->WaitConnections(connections + 2));
        Streaming();
        PushFrames(1);
        EXPECT_TRUE(gateway->WaitAudio(frames + 1)) << "the next task streams again";
        EXPECT_EQ(gateway->Violations(), 0u);
        // Returns to idle and lets the close settle before the next round reads its starting
        // counts.
        Run("vt:Stop()");
        Advance(0.1);
    }
    EXPECT_FALSE(LoggedAny(kGatewayToken));
    EXPECT_FALSE(LoggedAny(gateway->Base()));
}

}  // namespace

namespace {

// The gateway over wss, its certificate checked against a test CA.
TEST_F(TranscriberTest, SecureGateway) {
    const auto ca = TestSupport::Peers::TestCa::Make(dir->path() / "ca");
    TestSupport::Peers::GatewayPeer::Options o;
    // The same credentials as the fixture's gateway, but a separate peer with a certificate and
    // key from the test CA.
    o.token = kGatewayToken;
    o.appKey = kKey;
    o.certFile = ca.certFile;
    o.keyFile = ca.keyFile;
    TestSupport::Peers::GatewayPeer secure(o);
    // Must come before SetToken opens the connection, since the certificate is checked during the
    // handshake.
    Engine::Net::HttpClient::SetCaFile(ca.caFile.string());
    // Replaces the address the fixture had set, so the messages of this test go to `secure` and
    // not to `gateway`.
    Tarvik::AppSettings::SetValue(std::string(VoiceTranslateRealTime::kGatewaySetting), secure.Base("localhost"));
    SetToken();
    Streaming();
    EXPECT_EQ(secure.Texts().size(), 1u);
    // `secure` is a local and is destroyed when this body ends, before TearDown removes the
    // translator, so the task is stopped while its server still exists.
    Run("vt:Stop()");
    Engine::Net::HttpClient::SetCaFile("");
}

}  // namespace
