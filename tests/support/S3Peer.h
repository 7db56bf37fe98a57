/*
 * Runs a Node child process as the storage server. The constructor forks it and waits for a first
 * output line of the form "port N", from which endpoint() is built. Object and Has bypass HTTP and
 * look at the peer's files under the store folder, so a test can check what was really stored.
 * Stop ends the child and is also run by the destructor.
 */
#pragma once
// The object-storage test peer (tests/support/s3peer, installed by scripts/deps.sh): an S3-compatible server on
// 127.0.0.1 at a free port, checking V4 signatures, path-style buckets. Started by PID, ended by PID.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "support/EngineFixture.h"

namespace TestSupport {

class S3Peer {
public:
    // The key pair the peer accepts (24 and 30 characters, as real keys).
    static constexpr const char* kKeyId = "HUBTESTKEYID000000000001";
    static constexpr const char* kSecret = "hubTestSecret0123456789abcdefg";

    // Throws std::runtime_error (with how to install it) when the peer cannot start.
    S3Peer(const std::filesystem::path& storeDir, const std::string& bucket) : mDir(storeDir), mBucket(bucket) {
        const auto peer = SourceDir() / "tests/support/s3peer";
        if (!std::filesystem::exists(peer / "node_modules/@20minutes/s3rver"))
            throw std::runtime_error("object-storage peer missing: run scripts/deps.sh (npm ci in " + peer.string() + ")");
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
        mPid = ::fork();
        // In the child, stdout becomes the pipe that the parent reads. If exec fails, _exit leaves
        // without running the test program's exit handlers.
        if (mPid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            ::setenv("S3PEER_KEY_ID", kKeyId, 1);
            ::setenv("S3PEER_SECRET", kSecret, 1);
            const std::string script = (peer / "launch.js").string();
            ::execlp("node", "node", script.c_str(), storeDir.c_str(), bucket.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // With the parent's write end closed, a child that dies early shows up as end of file
        // instead of using up the 20 seconds.
        std::string text;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[256];
            ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, static_cast<size_t>(n));
        }
        ::close(out[0]);
        if (text.rfind("port ", 0) != 0) {
            // The destructor does not run when the constructor throws, so the child is ended here.
            Stop();
            throw std::runtime_error("object-storage peer did not start (node tests/support/s3peer/launch.js): " + text);
        }
        // "port 4568" gives 4568; stoi stops at the newline.
        mPort = std::stoi(text.substr(5));
    }
    ~S3Peer() { Stop(); }
    S3Peer(const S3Peer&) = delete;
    S3Peer& operator=(const S3Peer&) = delete;

    int port() const { return mPort; }
    std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(mPort); }
    // The stored bytes of an object, "" when absent.
    std::string Object(const std::string& key) const {
        // A file that cannot be opened also reads as empty; Has tells an empty object from an
        // absent one.
        std::ifstream in(mDir / mBucket / (key + "._S3rver_object"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Has(const std::string& key) const { return std::filesystem::exists(mDir / mBucket / (key + "._S3rver_object")); }
    void Stop() {
        if (mPid <= 0) return;
        ::kill(mPid, SIGTERM);
        int status = 0;
        // Up to 100 tries 20 ms apart, about 2 seconds. Once the loop has reaped the child, the
        // next waitpid returns -1, not 0, so SIGKILL goes only to one still running.
        for (int i = 0; i < 100 && ::waitpid(mPid, &status, WNOHANG) == 0; ++i) ::usleep(20000);
        if (::waitpid(mPid, &status, WNOHANG) == 0) {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, &status, 0);
        }
        mPid = -1;
    }

private:
    std::filesystem::path mDir;
    std::string mBucket;
    pid_t mPid = -1;
    int mPort = 0;
};

}  // namespace TestSupport
