/*
 * Drives the asynchronous HttpClient against real servers on the loopback address and checks what
 * reaches the callbacks, the output files and the server's log. The fixture owns a ContentServer
 * over a temporary directory and one client; tests change the server's behaviour per path with
 * SetFault. Fetch turns a callback request into a call that returns the response, by running
 * frames until the callback has fired. Redirect and TLS tests start an extra httplib server on its
 * own thread and must drop the client, stop that server and join the thread before they return.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/net/ContentServer.h"
#include "platform/net/HttpClient.h"
#include "support/EngineFixture.h"

using namespace Engine::Net;

namespace {

// Replaces what the file held before, which the resume test uses to cut a finished download short.
// The stream is a temporary, so the data is flushed and the file closed when the statement ends,
// before a server reads it. Binary mode keeps the byte counts exact.
void Write(const std::filesystem::path& p, const std::string& s) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
}

std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Steps through the alphabet by 7: a, h, o, v, then 28 % 26 = 2 gives c. As 7 and 26 share no
// factor, the text repeats after 26 bytes, so data joined at a wrong offset differs unless the
// shift is a multiple of 26.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7) % 26);
    return s;
}

class HttpClientTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        root = dir->path() / "www";
        Write(root / "a/hello.txt", "hello");
        Write(root / "big.bin", Pattern(300 * 1024));
        server = std::make_unique<ContentServer>(root);
        ASSERT_TRUE(server->Start(0));
        client = std::make_unique<HttpClient>();
    }
    // Opposite order to SetUp: the client lets go of its connections before the server ends, and
    // the directory's owner comes last.
    void TearDown() override {
        client.reset();
        server.reset();
        EngineFixture::TearDown();
    }
    // Ticks frames in real time until the response arrived.
    HttpResponse Fetch(HttpRequest req, std::vector<HttpProgress>* progress = nullptr) {
        std::optional<HttpResponse> got;
        // Both callbacks write to locals of this call through references, so they must not run
        // after it returns. Get() sets a time-out of 5 seconds, below the 10 that Pump waits, so
        // even a request that times out reports while the locals exist.
        client->Send(std::move(req), [&](HttpResponse r) { got = std::move(r); },
                     [&](const HttpProgress& p) {
                         if (progress) progress->push_back(p);
                     });
        Pump([&] { return got.has_value(); });
        EXPECT_TRUE(got.has_value());
        // If nothing arrived, the failure is already recorded and an empty response lets the test
        // go on to its next check.
        return got.value_or(HttpResponse{});
    }
    // Callbacks are delivered on the main thread, so a test has to wait by running frames;
    // sleeping here would hold up the delivery it waits for.
    bool Pump(const std::function<bool()>& pred, double seconds = 10) {
        return PumpRealTime(pred, seconds, std::chrono::milliseconds(1));
    }
    HttpRequest Get(const std::string& path) {
        HttpRequest r;
        r.url = server->BaseUrl() + path;
        r.timeoutSeconds = 5;
        return r;
    }

    std::filesystem::path root;
    std::unique_ptr<ContentServer> server;
    std::unique_ptr<HttpClient> client;
};

TEST_F(HttpClientTest, GetDeliversBodyAndStatusOnTheMainThread) {
    bool onMain = false;
    std::optional<HttpResponse> got;
    client->Send(Get("/a/hello.txt?x=1"), [&](HttpResponse r) {
        onMain = Engine::Debug::IsMainThread();
        got = std::move(r);
    });
    ASSERT_TRUE(Pump([&] { return got.has_value(); }));
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(got->ok());
    EXPECT_EQ(got->body, "hello");
    EXPECT_EQ(got->Header("content-length"), "5");
    // Read before the next request, so the log holds exactly one entry; it keeps the query apart
    // from the path.
    auto log = server->Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].path, "/a/hello.txt");
    EXPECT_EQ(log[0].query, "x=1");

    // An HTTP error still arrives as a normal response with its status; it just isn't ok().
    HttpResponse missing = Fetch(Get("/a/none.txt"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.Describe(), "HTTP 404");
}

TEST_F(HttpClientTest, FaultTable) {
    struct Case {
        const char* name;
        // Filled by position: first a status to answer with, then a delay, the byte count at which
        // the body stalls, a value for that stall, a flag that alters the body, and a number of
        // requests to fail first.
        ContentFault fault;
        long status;
        bool sameBody;
    } cases[] = {
        {"404", {404}, 404, false},
        {"corrupt", {0, 0, -1, 0, true}, 200, false},
        {"delay", {0, 0.05}, 200, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has to replace the fault of the row before: the delay row expects an intact
        // body right after the corrupt one.
        server->SetFault("/big.bin", c.fault);
        HttpResponse r = Fetch(Get("/big.bin"));
        EXPECT_EQ(r.status, c.status);
        if (c.status == 200) {
            // The altered body keeps its full length, so a size check alone can't notice it;
            // comparing with the pattern does.
            EXPECT_EQ(r.body.size(), 300u * 1024);
            EXPECT_EQ(r.body == Pattern(300 * 1024), c.sameBody);
        }
    }
    server->ClearFaults();
    // Two requests below /a/ fail with 500, then the third is served. The count of 3 shows that
    // failed requests are logged too.
    server->SetFault("/a/*", ContentFault{0, 0, -1, 0, false, 2});
    EXPECT_EQ(Fetch(Get("/a/hello.txt")).status, 500);
    EXPECT_EQ(Fetch(Get("/a/hello.txt")).status, 500);
    EXPECT_EQ(Fetch(Get("/a/hello.txt")).body, "hello");
    EXPECT_EQ(server->CountRequests("/a/hello.txt"), 3);
}

TEST_F(HttpClientTest, PathsOutsideTheRootAreNotServed) {
    std::filesystem::create_directories(dir->path() / "secret");
    Write(dir->path() / "secret.txt", "no");
    // A plain httplib client is used because HttpClient folds dot segments before it sends, and
    // the server would then never see them. The file lies one level above the root, where the
    // first three paths would lead, the third after decoding %2e to a dot. The last path names a
    // directory, which is a 404 as well.
    httplib::Client raw("127.0.0.1", server->port());
    for (const char* p : {"/../secret.txt", "/a/../../secret.txt", "/%2e%2e/secret.txt", "/a"}) {
        auto res = raw.Get(p);
        ASSERT_TRUE(res) << p;
        EXPECT_EQ(res->status, 404) << p;
    }
}

TEST_F(HttpClientTest, TimeOutsEndTheTransfer) {
    server->SetFault("/a/hello.txt", ContentFault{0, 3});
    HttpRequest req = Get("/a/hello.txt");
    // The 0.2 seconds run out long before the delayed answer is due.
    req.timeoutSeconds = 0.2;
    HttpResponse r = Fetch(req);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("timed out"), std::string::npos) << r.error;

    // A download that stalls trips the low-speed limit even without a total time-out.
    server->SetFault("/big.bin", ContentFault{0, 0, 1000, 30});
    HttpRequest slow = Get("/big.bin");
    slow.timeoutSeconds = 0;
    slow.lowSpeedSeconds = 1;
    slow.outputFile = dir->path() / "big.part";
    auto start = std::chrono::steady_clock::now();
    HttpResponse s = Fetch(slow);
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.error.find("timed out"), std::string::npos) << s.error;
    // The bound lies above the low-speed second and below the 10 seconds of Pump, so it tells a
    // stopped transfer from a wait that merely gave up.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    // What arrived before the stall stays in the file after the failure, which is the state a
    // resumed download starts from.
    EXPECT_EQ(std::filesystem::file_size(slow.outputFile), 1000u);
}

TEST_F(HttpClientTest, DownloadToFileReportsProgressAndResumes) {
    std::vector<HttpProgress> progress;
    HttpRequest req = Get("/big.bin");
    req.outputFile = dir->path() / "out.bin";
    HttpResponse r = Fetch(req, &progress);
    ASSERT_TRUE(r.ok()) << r.Describe();
    EXPECT_TRUE(r.body.empty());
    EXPECT_TRUE(Read(req.outputFile) == Pattern(300 * 1024));
    EXPECT_EQ(r.bytesReceived, 300u * 1024);
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i].received, progress[i - 1].received);

    // Resume: the server answers 206 and the rest is appended.
    Write(req.outputFile, Pattern(300 * 1024).substr(0, 1234));
    req.resumeFrom = 1234;
    r = Fetch(req);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.resumed);
    EXPECT_EQ(r.status, 206);
    // Counts this transfer alone: 307200 - 1234 = 305966 bytes, not the size of the finished file.
    EXPECT_EQ(r.bytesReceived, 300u * 1024 - 1234);
    EXPECT_TRUE(Read(req.outputFile) == Pattern(300 * 1024));
    EXPECT_EQ(server->Log().back().range, "bytes=1234-");

    // An error answer never touches the file.
    HttpRequest bad = Get("/none.bin");
    bad.outputFile = dir->path() / "none.bin";
    EXPECT_EQ(Fetch(bad).status, 404);
    EXPECT_FALSE(std::filesystem::exists(bad.outputFile));
}

TEST_F(HttpClientTest, MethodsBodiesHeadersAndRedirects) {
    httplib::Server echo;
    echo.Post("/echo", [](const httplib::Request& q, httplib::Response& s) {
        s.set_content(q.method + "|" + q.get_header_value("X-Token") + "|" + q.get_header_value("Content-Type") + "|" + q.body,
                      "text/plain");
    });
    echo.Put("/echo", [](const httplib::Request& q, httplib::Response& s) { s.set_content(q.method + "|" + q.body, "text/plain"); });
    echo.Get("/to-file", [](const httplib::Request&, httplib::Response& s) { s.set_redirect("file:///etc/passwd"); });
    const int port = echo.bind_to_any_port("127.0.0.1");
    // Added after the bind but before the thread starts, so the handlers don't change while
    // requests are being served.
    echo.Get("/to-content", [this](const httplib::Request&, httplib::Response& s) {
        s.set_redirect(server->BaseUrl() + "/a/hello.txt");
    });
    // From here to the join the checks are EXPECT, not ASSERT: a fatal one would return past the
    // join, and destroying a joinable std::thread ends the process.
    std::thread t([&] { echo.listen_after_bind(); });
    const std::string base = "http://127.0.0.1:" + std::to_string(port);

    HttpRequest post;
    post.method = "POST";
    post.url = base + "/echo";
    post.body = "{\"a\":1}";
    post.headers = {{"Content-Type", "application/json"}, {"X-Token", "t1"}};
    EXPECT_EQ(Fetch(post).body, "POST|t1|application/json|{\"a\":1}");
    HttpRequest put = post;
    put.method = "PUT";
    // The explicit lengths keep the NUL inside the text: 3 + 1 + 4 = 8 bytes, and 12 with the
    // echoed "PUT|" in front.
    put.body = std::string("raw\0body", 8);
    EXPECT_EQ(Fetch(put).body, std::string("PUT|raw\0body", 12));

    HttpRequest follow;
    follow.url = base + "/to-content";
    EXPECT_EQ(Fetch(follow).body, "hello");
    // The client follows redirects between HTTP servers but must not leave HTTP for a local file,
    // whether a redirect or the request itself names it.
    HttpRequest evil;
    evil.url = base + "/to-file";
    EXPECT_FALSE(Fetch(evil).ok());
    HttpRequest fileUrl;
    fileUrl.url = "file:///etc/hostname";
    HttpResponse f = Fetch(fileUrl);
    EXPECT_FALSE(f.ok());
    EXPECT_TRUE(f.body.empty());
    client.reset();  // closes kept-alive connections so the server stops at once
    echo.stop();
    t.join();
}

TEST_F(HttpClientTest, CertificatesAreCheckedAndACaFileCanBeAdded) {
    // A server with its own self-signed certificate for 127.0.0.1.
    const auto cert = dir->path() / "cert.pem", key = dir->path() / "key.pem";
    // Needs the openssl tool and a POSIX shell. The subjectAltName entry is there because clients
    // match an IP address against it, and -nodes leaves the key without a passphrase, so the
    // server can load it unattended.
    const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                            "-addext subjectAltName=IP:127.0.0.1 -keyout " + key.string() + " -out " + cert.string() +
                            " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    httplib::SSLServer tls(cert.c_str(), key.c_str());
    ASSERT_TRUE(tls.is_valid());
    tls.Get("/x", [](const httplib::Request&, httplib::Response& s) { s.set_content("secret", "text/plain"); });
    const int port = tls.bind_to_any_port("127.0.0.1");
    std::thread t([&] { tls.listen_after_bind(); });
    while (!tls.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    HttpRequest req;
    req.url = "https://127.0.0.1:" + std::to_string(port) + "/x";
    req.timeoutSeconds = 5;

    HttpResponse untrusted = Fetch(req);
    EXPECT_FALSE(untrusted.ok());
    EXPECT_TRUE(untrusted.body.empty());
    // The setting belongs to the class, not to one client, so it is applied after the refused
    // request and changed again straight after the fetch, before the checks.
    HttpClient::SetCaFile(cert.string());
    HttpResponse trusted = Fetch(req);
    HttpClient::SetCaFile("");
    EXPECT_TRUE(trusted.ok()) << trusted.Describe();
    EXPECT_EQ(trusted.body, "secret");
    client.reset();
    tls.stop();
    t.join();

    // TLS to a plain HTTP port fails.
    client = std::make_unique<HttpClient>();
    // The previous client is gone, so a new one makes this attempt. The port speaks plain HTTP and
    // can't answer a TLS handshake.
    req.url = "https://127.0.0.1:" + std::to_string(server->port()) + "/a/hello.txt";
    EXPECT_FALSE(Fetch(req).ok());
}

TEST_F(HttpClientTest, CancelEndsOnceAndDestroyDropsCallbacks) {
    // The delay keeps the request open, so the cancel below meets it before an answer exists.
    server->SetFault("/big.bin", ContentFault{0, 2});
    int calls = 0;
    std::string error;
    auto id = client->Send(Get("/big.bin"), [&](HttpResponse r) {
        ++calls;
        error = r.error;
    });
    client->Cancel(id);
    ASSERT_TRUE(Pump([&] { return calls > 0; }));
    // More frames after the first callback would bring out a second one, for example from the
    // transfer ending after the cancel.
    world->RunFrames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(error, "cancelled");

    bool called = false;
    client->Send(Get("/big.bin"), [&](HttpResponse) { called = true; });
    // Unlike Cancel, which still reports once, destroying the client silently drops what is
    // pending, so a callback may refer to things that live no longer than the client.
    client.reset();
    world->RunFrames(3);
    EXPECT_FALSE(called);
}

}  // namespace

namespace {

TEST(HttpUrlTest, HttpsOrLoopback) {
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://cdn.example.com/a", true},   {"HTTPS://cdn.example.com/a", true},
        {"http://127.0.0.1:8080/a", true},     {"http://127.1.2.3/a", true},
        {"http://localhost/a", true},          {"http://[::1]:80/a", true},
        {"http://cdn.example.com/a", false},   {"http://127.0.0.1.evil.com/a", false},
        {"http://user@127.0.0.1/a", true},     {"http://127.0.0.1@evil.com/a", false},
        {"ftp://127.0.0.1/a", false},          {"file:///etc/passwd", false},
        {"http://128.0.0.1/a", false},         {"http://localhost.evil.com/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsHttpsOrLoopback(c.url), c.ok) << c.url;
}

}  // namespace
