// WebSocket round trips per second on loopback against the echo peer: the script client with the world ticking
// in a tight loop, next to a raw synchronous Beast client on the same peer.
#include <benchmark/benchmark.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <filesystem>

#include "HUD/Common/Net/Socket/WebSocket.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "support/peers/WebSocketPeer.h"

namespace {

// Measures echo round trips with one message in flight at a time: a client sends a payload, waits
// for the reply, then sends the next. Both benchmarks talk to one peer, a function static started
// on first use and kept until the process ends. The script client is driven by ticking the world
// until its receive callback has counted the reply, while the Beast client blocks in read.
TestSupport::Peers::WebSocketPeer& EchoPeer() {
    static TestSupport::Peers::WebSocketPeer peer;
    return peer;
}

void BM_ScriptWebSocketRoundTrip(benchmark::State& state) {
    Engine::Debug::SetStderrEnabled(false);
    const auto root = std::filesystem::temp_directory_path() / "bench_net";
    Engine::WorldOptions options;
    options.root = root;
    Engine::World world(std::move(options));
    auto ws = Net::Socket::WebSocket::Create(EchoPeer().Url(), "bench");
    size_t received = 0;
    ws->onRecv = [&](const std::vector<std::uint8_t>&, const std::optional<std::string>&) { ++received; };
    ws->Open();
    while (!ws->IsAvailable()) world.Tick();
    const std::vector<std::uint8_t> payload(static_cast<size_t>(state.range(0)), 'p');
    for (auto _ : state) {
        // The target is fixed before Send, so a reply that is counted during Send still ends the
        // wait.
        const size_t want = received + 1;
        ws->Send(payload);
        while (received < want) world.Tick();
    }
    state.SetItemsProcessed(state.iterations());
    ws->Close();
    world.Shutdown();
    std::filesystem::remove_all(root);
}

void BM_RawBeastRoundTrip(benchmark::State& state) {
    namespace beast = boost::beast;
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::resolver resolver(ioc);
    beast::websocket::stream<boost::asio::ip::tcp::socket> ws(ioc);
    boost::asio::connect(ws.next_layer(), resolver.resolve("127.0.0.1", std::to_string(EchoPeer().Port())));
    // Turns off Nagle's algorithm, which could hold back a small message while earlier data is
    // unacknowledged.
    ws.next_layer().set_option(boost::asio::ip::tcp::no_delay(true));
    ws.handshake("127.0.0.1", "/");
    ws.binary(true);
    const std::string payload(static_cast<size_t>(state.range(0)), 'p');
    beast::flat_buffer buffer;
    for (auto _ : state) {
        ws.write(boost::asio::buffer(payload));
        ws.read(buffer);
        // read appends to the buffer, so without this the replies would pile up in it.
        buffer.consume(buffer.size());
    }
    state.SetItemsProcessed(state.iterations());
    ws.close(beast::websocket::close_code::normal);
}

}  // namespace

// Wall time is used, since CPU time would miss the wait for the peer.
BENCHMARK(BM_ScriptWebSocketRoundTrip)->Arg(32)->Arg(16 * 1024)->UseRealTime();
BENCHMARK(BM_RawBeastRoundTrip)->Arg(32)->Arg(16 * 1024)->UseRealTime();
BENCHMARK_MAIN();
