// A request's hop rule on every redirect, and the caps on what a reply may grow to.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/net/ContentServer.h"
#include "platform/net/HttpClient.h"
#include "support/EngineFixture.h"

using namespace Engine::Net;

namespace {

// Checks how HttpClient treats redirects under a request's hop rule and where it cuts off a reply
// that grows too large. Two local servers serve the folders a and b, which Write fills. Faults set
// on the first server make it redirect or send an endless body, and the log of the second tells
// whether it was contacted. Get builds a request for the first server, and Fetch sends it and runs
// engine frames until the callback has delivered a response.
void Write(const std::filesystem::path& p, const std::string& s) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
}

// Two servers: the one asked, and "another host" it redirects to. http://0.0.0.0:{port} reaches the second one
// on this machine but is no loopback address by the content rule.
class HopRuleTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Write(dir->path() / "a/file.txt", "from the first host");
        Write(dir->path() / "b/file.txt", "from another host");
        first = std::make_unique<ContentServer>(dir->path() / "a");
        other = std::make_unique<ContentServer>(dir->path() / "b");
        // Port 0 lets the system pick a free port; port() and BaseUrl() give the chosen one
        // afterwards, so they are used once the server has started.
        ASSERT_TRUE(first->Start(0));
        ASSERT_TRUE(other->Start(0));
        client = std::make_unique<HttpClient>();
    }
    void TearDown() override {
        // The client goes first, so that it is gone before the servers it talks to are torn down.
        client.reset();
        first.reset();
        other.reset();
        EngineFixture::TearDown();
    }
    std::string OtherHost() const { return "http://0.0.0.0:" + std::to_string(other->port()); }
    // Runs frames for up to 10 seconds while waiting, longer than the 5 second timeout set in Get,
    // so a request that times out can still report itself. If nothing arrives, the test is marked
    // as failed and an empty response is returned.
    HttpResponse Fetch(HttpRequest req) {
        std::optional<HttpResponse> got;
        client->Send(std::move(req), [&](HttpResponse r) { got = std::move(r); });
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!got && std::chrono::steady_clock::now() < end) {
            world->RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(got.has_value());
        return got.value_or(HttpResponse{});
    }
    HttpRequest Get(const std::string& path, bool rule = true) {
        HttpRequest r;
        r.url = first->BaseUrl() + path;
        r.timeoutSeconds = 5;
        if (rule) r.hopRule = RequireHttpsOrLoopback;
        return r;
    }

    std::unique_ptr<ContentServer> first, other;
    std::unique_ptr<HttpClient> client;
};

TEST_F(HopRuleTest, ARedirectToAnotherHostIsRefusedWithItsReasonAndNeverAsked) {
    first->SetFault("/file.txt", ContentReply::Redirect(OtherHost() + "/file.txt"));
    // Without a rule the hop is followed: this is what the rule stops.
    HttpResponse open = Fetch(Get("/file.txt", false));
    ASSERT_TRUE(open.ok()) << open.Describe();
    EXPECT_EQ(open.body, "from another host");
    // The fetch without a rule did reach the second server, so its log is emptied; otherwise the
    // count of 0 below could not hold.
    other->ClearLog();

    HttpResponse r = Fetch(Get("/file.txt"));
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.Describe(), "refused: content addresses must be https (or loopback): " + OtherHost() + "/file.txt");
    EXPECT_TRUE(r.body.empty());
    // An empty log shows that the rule was applied before a request went out to the new address,
    // not after its reply.
    EXPECT_EQ(other->Log().size(), 0u);
}

TEST_F(HopRuleTest, HopsThatPassTheRuleAreFollowed) {
    struct Case {
        const char* name;
        std::string location;
    } cases[] = {
        {"relative", "/moved.txt"},
        {"loopback by name", "http://localhost:" + std::to_string(first->port()) + "/moved.txt"},
        {"loopback address", first->BaseUrl() + "/moved.txt"},
    };
    // This text exists on the first server alone, so finding it in the body proves that the hop
    // was followed.
    Write(dir->path() / "a/moved.txt", "moved here");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        first->SetFault("/file.txt", ContentReply::Redirect(c.location));
        HttpResponse r = Fetch(Get("/file.txt"));
        ASSERT_TRUE(r.ok()) << r.Describe();
        EXPECT_EQ(r.body, "moved here");
    }
}

TEST_F(HopRuleTest, TheRuleAlsoHoldsForTheFirstAddressAndForAChainOfHops) {
    // No redirect is involved here: the address asked for fails the rule by itself.
    HttpRequest direct = Get("/file.txt");
    direct.url = OtherHost() + "/file.txt";
    EXPECT_EQ(Fetch(direct).Describe(), "refused: content addresses must be https (or loopback): " + direct.url);

    // A loopback hop that leads on to another host.
    Write(dir->path() / "a/step.txt", "step");
    first->SetFault("/file.txt", ContentReply::Redirect("/step.txt"));
    // The first hop is relative and passes, the second leads to the other host. A rule applied
    // just to the first redirect would let this chain through.
    first->SetFault("/step.txt", ContentReply::Redirect(OtherHost() + "/file.txt"));
    other->ClearLog();
    HttpResponse r = Fetch(Get("/file.txt"));
    EXPECT_NE(r.Describe().find("refused: content addresses must be https"), std::string::npos) << r.Describe();
    EXPECT_EQ(other->Log().size(), 0u);

    // A rule of its own (scripts: http and https only) gets each address.
    first->SetFault("/file.txt", ContentReply::Redirect("ftp://127.0.0.1/file.txt"));
    HttpRequest own = Get("/file.txt");
    std::vector<std::string> seen;
    // An empty string lets the address pass; other text refuses it and becomes the description of
    // the response.
    own.hopRule = [&seen](const std::string& url) {
        seen.push_back(url);
        return url.starts_with("http://") || url.starts_with("https://") ? std::string() : "refused: not http: " + url;
    };
    EXPECT_EQ(Fetch(own).Describe(), "refused: not http: ftp://127.0.0.1/file.txt");
    // The rule is given the starting address as well as the redirect target, in the order in which
    // they come up.
    EXPECT_EQ(seen, (std::vector<std::string>{first->BaseUrl() + "/file.txt", "ftp://127.0.0.1/file.txt"}));
}

TEST_F(HopRuleTest, AnEndlessBodyStopsAtTheCapOfMemoryOrFile) {
    first->SetFault("/file.txt", ContentReply::Endless());
    HttpRequest memory = Get("/file.txt");
    // 1 << 20 is 1048576, the number in the message. The endless body has no end of its own, so
    // the cap has to stop it.
    memory.maxBodyBytes = 1 << 20;
    HttpResponse m = Fetch(memory);
    EXPECT_FALSE(m.ok());
    EXPECT_EQ(m.Describe(), "response larger than 1048576 bytes");
    EXPECT_LE(m.body.size(), 1u << 20);

    HttpRequest file = Get("/file.txt");
    file.outputFile = dir->path() / "out.part";
    // With an output file the body goes to disk, and this limit applies in place of maxBodyBytes.
    file.maxFileBytes = 365;
    HttpResponse f = Fetch(file);
    EXPECT_FALSE(f.ok());
    EXPECT_EQ(f.Describe(), "size over 365 bytes");
    EXPECT_LE(std::filesystem::file_size(file.outputFile), 365u);

    // A resumed download counts what the file already holds.
    first->ClearFaults();
    Write(dir->path() / "a/big.txt", std::string(1000, 'b'));
    Write(file.outputFile, std::string(600, 'b'));
    HttpRequest resume = Get("/big.txt");
    resume.outputFile = file.outputFile;
    resume.resumeFrom = 600;
    // 600 bytes are on disk and 400 are still to come. The total of 1000 exceeds 999 by one,
    // although the transfer alone is far below the limit.
    resume.maxFileBytes = 999;
    EXPECT_EQ(Fetch(resume).Describe(), "size over 999 bytes");
    // The limit is inclusive, so exactly 1000 passes. The same file and offset are used again,
    // which requires that the refused attempt left a file that can still be continued from byte
    // 600.
    resume.maxFileBytes = 1000;
    HttpResponse whole = Fetch(resume);
    ASSERT_TRUE(whole.ok()) << whole.Describe();
    // A download restarted from byte 0 would also end at 1000 bytes; this flag tells the two
    // apart.
    EXPECT_TRUE(whole.resumed);
    EXPECT_EQ(std::filesystem::file_size(file.outputFile), 1000u);
}

}  // namespace
