// hub serve DIR --port P [--peers]: a static content server on 127.0.0.1 that logs each request; with --peers
// also TCP and WebSocket echo peers, a voice room server with a remote user speaking and a speech gateway.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "ContentCommands.h"
#include "platform/net/ContentServer.h"
#include "support/peers/GatewayPeer.h"
#include "support/peers/TcpPeer.h"
#include "support/peers/VoiceRoomPeer.h"
#include "support/peers/WebSocketPeer.h"

namespace {
// The signal handler does nothing but set this flag, as little else is allowed inside one; the
// serving loop checks it every 100 ms.
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }
}  // namespace

namespace {

// The demo's voice room and gateway, with demo credentials of their own; the lines "setting KEY<TAB>VALUE" are
// the settings a run needs to use them.
struct VoicePeers {
    // Both stay null unless --peers is given, and the peers live as long as the struct that owns
    // them.
    std::unique_ptr<TestSupport::Peers::VoiceRoomPeer> room;
    std::unique_ptr<TestSupport::Peers::GatewayPeer> gateway;
};

// Starts the room server and the gateway, then prints the addresses and credentials they were
// created with, so that a client can be set up from the output.
void StartVoicePeers(VoicePeers& v) {
    const char* appId = "demo-voice-app";
    const char* channel = "hub-lobby";
    const char* token = "demo-channel-token";
    TestSupport::Peers::VoiceRoomPeer::Options ro;
    ro.appId = appId;
    ro.tokens = {{token, 3600}};
    v.room = std::make_unique<TestSupport::Peers::VoiceRoomPeer>(ro);
    // The remote user has to be in the channel before it can speak there, so both calls use the
    // same channel and id.
    v.room->AddRemoteUser(channel, 3001);
    Engine::Voice::MicSource tone;
    tone.frequency = 330;
    tone.amplitude = 0.3;
    v.room->StartSpeaking(channel, 3001, tone);
    TestSupport::Peers::GatewayPeer::Options go;
    go.token = "demo-gateway-token";
    go.appKey = "demo-gateway-key";
    go.framesPerSentence = 2;
    v.gateway = std::make_unique<TestSupport::Peers::GatewayPeer>(go);
    v.gateway->SetResults({std::string("hello from the lobby"), std::string("你好")});
    std::printf("voice room server %s\n", v.room->Url().c_str());
    std::printf("speech gateway %s\n", v.gateway->Base().c_str());
    // The text after "setting " is key, tab, value, the format a run's settings file uses. Keys
    // that begin with "demo" can also be read by scripts through HubApp.DemoSetting; the two
    // server addresses above them cannot.
    std::printf("setting voiceRoomServer\t%s\n", v.room->Url().c_str());
    std::printf("setting voiceTranslateGateway\t%s\n", v.gateway->Base().c_str());
    std::printf("setting demoVoiceAppId\t%s\nsetting demoVoiceChannel\t%s\nsetting demoVoiceToken\t%s\n", appId, channel,
                token);
    std::printf("setting demoTranscribeToken\t%s\nsetting demoTranscribeAppKey\t%s\n", go.token.c_str(),
                go.appKey.c_str());
}

}  // namespace

// Checks the whole command line before opening anything, then serves until SIGINT or SIGTERM. Exit
// code 2 means bad arguments, 1 a port that could not be opened, and 0 a normal stop or --help.
int ServeCommand(const std::vector<std::string>& args) {
    std::string dir;
    int port = 8080;
    bool peers = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help") {
            std::puts("usage: hub serve DIR [--port P] [--peers]   (0 picks a free port; --peers also runs TCP and\n"
                      "       WebSocket echo peers on 127.0.0.1 and prints their addresses)");
            return 0;
        } else if (a == "--port" && i + 1 < args.size()) {
            char* end = nullptr;
            long v = std::strtol(args[++i].c_str(), &end, 10);
            // Port 0 is allowed and lets the system choose; the line printed after start shows the
            // resulting address. "80x" and 70000 are both refused.
            if (*end != '\0' || v < 0 || v > 65535) {
                std::fprintf(stderr, "hub serve: bad port: %s\n", args[i].c_str());
                return 2;
            }
            port = static_cast<int>(v);
        } else if (a == "--peers") {
            // The first argument without a dash becomes the folder; a second one fails the
            // dir.empty() test below and is reported as an error.
            peers = true;
        } else if (dir.empty() && !a.empty() && a[0] != '-') {
            dir = a;
        } else {
            std::fprintf(stderr, "hub serve: bad option or value: %s\n", a.c_str());
            return 2;
        }
    }
    if (dir.empty()) {
        std::fprintf(stderr, "usage: hub serve DIR --port P\n");
        return 2;
    }
    Engine::Net::ContentServer server(dir);
    // Requests are logged to stderr, which leaves stdout to the addresses and settings. The
    // question mark is printed just when there is a query.
    server.SetLogger([](const Engine::Net::ContentRequestLog& e) {
        std::fprintf(stderr, "%s %s%s%s %d\n", e.method.c_str(), e.path.c_str(), e.query.empty() ? "" : "?",
                     e.query.c_str(), e.status);
    });
    // The content server starts before the peers, so a port already in use ends the command before
    // any of them is created.
    if (!server.Start(port)) {
        std::fprintf(stderr, "hub serve: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    // Declared outside the if so that the peers keep running through the serving loop and are
    // destroyed when the function returns.
    std::unique_ptr<TestSupport::Peers::TcpPeer> tcpPeer;
    std::unique_ptr<TestSupport::Peers::WebSocketPeer> wsPeer;
    VoicePeers voice;
    if (peers) {
        tcpPeer = std::make_unique<TestSupport::Peers::TcpPeer>();
        wsPeer = std::make_unique<TestSupport::Peers::WebSocketPeer>();
        std::printf("tcp peer %s\n", tcpPeer->Address().c_str());
        std::printf("websocket peer %s\n", wsPeer->Url().c_str());
        StartVoicePeers(voice);
    }
    std::printf("serving %s on %s\n", dir.c_str(), server.BaseUrl().c_str());
    // Piped output is buffered, so without this flush a program waiting for the addresses would
    // see nothing while the loop runs.
    std::fflush(stdout);
    // Installed after start-up; until this point either signal has its default effect and ends the
    // process.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.Stop();
    return 0;
}
