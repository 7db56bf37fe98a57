// The static content server as a plain HTTP/1.1 client sees it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>

#include "platform/net/ContentServer.h"
#include "support/EngineFixture.h"

namespace {

// A zero-byte file on a kept-alive connection: Content-Length 0, and the next request on it is answered.
TEST(ContentServerTest, EmptyFileHasContentLengthZero) {
    TestSupport::TempDir dir;
    std::ofstream(dir.path() / "empty.txt", std::ios::binary).close();
    std::ofstream(dir.path() / "next.txt", std::ios::binary) << "next";
    Engine::Net::ContentServer server(dir.path());
    ASSERT_TRUE(server.Start(0));
    httplib::Client client("127.0.0.1", server.port());
    client.set_keep_alive(true);
    client.set_read_timeout(5, 0);
    for (const char* method : {"GET", "HEAD"}) {
        SCOPED_TRACE(method);
        auto res = std::string(method) == "GET" ? client.Get("/empty.txt") : client.Head("/empty.txt");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Length"), "0");
        EXPECT_EQ(res->body, "");
        auto next = client.Get("/next.txt");
        ASSERT_TRUE(next);
        EXPECT_EQ(next->body, "next");
    }
}

}  // namespace
