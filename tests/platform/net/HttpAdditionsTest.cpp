/*
 * Sends blocking requests to a local ContentServer and compares the encodings of HttpForm with
 * exact bytes. The fixture fills a directory and starts the server on it, which has to happen
 * before a test can build a URL. The requests then complete without a frame being ticked, and the
 * server's log shows which path really arrived. The form test needs no server.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>

#include "platform/net/ContentServer.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpForm.h"
#include "support/EngineFixture.h"

using namespace Engine::Net;

namespace {

class HttpAdditionsTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        // The base SetUp runs first because the root is placed below its dir.
        EngineFixture::SetUp();
        root = dir->path() / "www";
        std::filesystem::create_directories(root / "a");
        std::ofstream(root / "a/hello.txt") << "hello";
        server = std::make_unique<ContentServer>(root);
        ASSERT_TRUE(server->Start(0));
    }
    void TearDown() override {
        // The server goes first, since it serves files from below the base fixture's dir.
        server.reset();
        EngineFixture::TearDown();
    }
    std::filesystem::path root;
    std::unique_ptr<ContentServer> server;
};

// The main thread may block on a request: its completion never goes through the main queue.
TEST_F(HttpAdditionsTest, BlockingSendOnMainAndPoolThreads) {
    HttpRequest r;
    r.url = server->BaseUrl() + "/a/hello.txt";
    r.timeoutSeconds = 5;
    HttpResponse main = HttpClient::SendBlocking(r);
    EXPECT_EQ(main.status, 200);
    EXPECT_EQ(main.body, "hello");
    EXPECT_EQ(main.statusLine, "HTTP/1.1 200 OK");
    // get() waits for the other thread, so r, captured by reference, outlives its use.
    auto other = std::async(std::launch::async, [&] { return HttpClient::SendBlocking(r); });
    EXPECT_EQ(other.get().body, "hello");
}

TEST_F(HttpAdditionsTest, PathAsIsKeepsDotSegments) {
    HttpRequest r;
    r.url = server->BaseUrl() + "/x/../a/hello.txt";
    r.timeoutSeconds = 5;
    EXPECT_EQ(HttpClient::SendBlocking(r).status, 200);  // folded to /a/hello.txt
    r.pathAsIs = true;
    HttpClient::SendBlocking(r);
    auto log = server->Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].path, "/a/hello.txt");
    EXPECT_EQ(log[1].path, "/x/../a/hello.txt");
}

TEST(HttpFormTest, Encodings) {
    HttpForm plain;
    // The space becomes +, the three UTF-8 bytes of 名 become %E5%90%8D, and ~ is escaped while * .
    // - _ stay as they are.
    plain.AddField("a b", "1&2=3");
    plain.AddField("名", "~*.-_");
    auto p = plain.Encode();
    EXPECT_EQ(p.contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(p.body, "a+b=1%262%3D3&%E5%90%8D=%7E*.-_");

    HttpForm multi;
    multi.AddField("say \"hi\"", "x\r\ny");
    // One binary part turns the whole form into multipart; the explicit length of 2 keeps the
    // leading NUL byte.
    multi.AddBinaryData("file", std::string("\0\1", 2));
    auto m = multi.Encode();
    const std::string boundary = m.contentType.substr(m.contentType.find("boundary=") + 9);
    ASSERT_EQ(m.contentType, "multipart/form-data; boundary=" + boundary);
    EXPECT_EQ(m.body, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"say %22hi%22\"\r\n\r\nx\r\ny\r\n--" +
                          boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"file\"\r\n"
                          "Content-Type: application/octet-stream\r\n\r\n" + std::string("\0\1", 2) + "\r\n--" +
                          boundary + "--\r\n");
    EXPECT_NE(HttpForm(multi).Encode().contentType, m.contentType) << "a fresh boundary per body";
}

}  // namespace
