// Upload throughput of 64 MiB to the object-storage peer (tests/support/s3peer, installed by scripts/deps.sh):
// our signed PUT next to `curl --aws-sigv4 -T` of the same file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "platform/storage/ObjectStorageClient.h"
#include "support/S3Peer.h"

namespace {

// Uploads the same 64 MiB body to one local storage peer in three ways: through the client class,
// through curl handed a ready payload hash, and through curl with the hash computed inside the
// timed loop. Shared() builds the peer, the body and its file on first use, before a timed loop
// starts, and the benchmarks reuse them. The client is given the body in memory while curl reads
// the file, so both must hold the same bytes.
constexpr size_t kSize = 64u << 20;

struct Fixture {
    // Declared first and so destroyed last: the peer is given a path inside this folder.
    TestSupport::TempDir dir;
    std::unique_ptr<TestSupport::S3Peer> peer;
    std::shared_ptr<const std::string> body;
    std::string file;
    std::string hash;
    Fixture() {
        peer = std::make_unique<TestSupport::S3Peer>(dir.path() / "s3", "benchbucket");
        std::string bytes(kSize, '\0');
        // Takes bits 13 to 20 of the product as the byte: i = 1 gives 187 and i = 2 gives 119.
        for (size_t i = 0; i < kSize; ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
        file = (dir.path() / "body.bin").string();
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before curl reads it.
        std::ofstream(file, std::ios::binary) << bytes;
        // Ours hashes the body in every upload; curl is handed the hash.
        hash = Engine::SigV4::Sha256Hex(bytes);
        // Moved last, because the file and the hash are made from bytes and the move leaves it
        // unspecified.
        body = std::make_shared<const std::string>(std::move(bytes));
    }
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

void BM_UploadObjectStorageClient(benchmark::State& state) {
    Fixture& f = Shared();
    Engine::ObjectStorageClient client({f.peer->endpoint(), "us-east-1", true, 0},
                                       {TestSupport::S3Peer::kKeyId, TestSupport::S3Peer::kSecret, ""});
    for (auto _ : state) {
        auto e = client.PutObject("benchbucket", "bench/ours.bin", f.body);
        if (e) state.SkipWithError(e.message.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
}

void BM_UploadCurlSigV4(benchmark::State& state) {
    Fixture& f = Shared();
    // -f makes curl exit with an error on an HTTP failure status, which the check of system()
    // relies on.
    const std::string cmd = "curl -sf -o /dev/null --aws-sigv4 aws:amz:us-east-1:s3 --user " +
                            std::string(TestSupport::S3Peer::kKeyId) + ":" + TestSupport::S3Peer::kSecret +
                            " -H 'x-amz-content-sha256: " + f.hash + "' -T " + f.file + " " + f.peer->endpoint() +
                            "/benchbucket/bench/curl.bin";
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
}

// The same, with the payload hash that this curl needs from its caller computed each time, as ours does.
void BM_UploadCurlSigV4HashingFirst(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        const std::string hash = Engine::SigV4::Sha256Hex(*f.body);
        const std::string cmd = "curl -sf -o /dev/null --aws-sigv4 aws:amz:us-east-1:s3 --user " +
                                std::string(TestSupport::S3Peer::kKeyId) + ":" + TestSupport::S3Peer::kSecret +
                                " -H 'x-amz-content-sha256: " + hash + "' -T " + f.file + " " + f.peer->endpoint() +
                                "/benchbucket/bench/curl.bin";
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
}

}  // namespace

// Wall time counts here, because curl works in a child process whose CPU time is not the
// benchmark's own. Six iterations send 384 MiB.
BENCHMARK(BM_UploadObjectStorageClient)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
BENCHMARK(BM_UploadCurlSigV4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
BENCHMARK(BM_UploadCurlSigV4HashingFirst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
BENCHMARK_MAIN();
