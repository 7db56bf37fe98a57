/*
 * Drives the upload back end from Lua coroutines and from C++ against a local S3 peer, and checks
 * three views of each result: what the caller gets, what the peer stored and what was logged. The
 * fixture writes the settings and keys before the first UploadSystem::Get, because the singleton
 * is created on that call. Every test ends with a scan of the captured log for key material, so
 * failure paths are covered by it as well.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "BaseFrame/Common/AppSettings.h"
#include "HUD/Common/Net/UploadSystem/CloudUploadSystem.h"
#include "NetFixture.h"
#include "platform/core/Application.h"
#include "platform/core/Debug.h"
#include "platform/storage/ProtectedStore.h"
#include "support/S3Peer.h"

namespace {

using Tarvik::AppSettings;
using TestSupport::S3Peer;

constexpr const char* kCdn = "https://cdn.example.com/hub";

class UploadTest : public NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        peer = std::make_unique<S3Peer>(dir->path() / "s3", "hubbucket");
        AppSettings::SetResourceReader([] { return std::string(); });
        AppSettings::Reset();
        // Path-style address of the bucket. The delete test builds its URLs from this value, while
        // uploads report addresses under kCdn.
        mUrl = peer->endpoint() + "/hubbucket";
        AppSettings::SetValue(std::string(CloudUploadSystem::kEndpointKey), peer->endpoint());
        AppSettings::SetValue(std::string(CloudUploadSystem::kPathStyleKey), std::string("true"));
        AppSettings::SetValue(std::string(CloudUploadSystem::kBucketNameKey), std::string("hubbucket"));
        AppSettings::SetValue(std::string(CloudUploadSystem::kCDNUrlKey), std::string(kCdn));
        AppSettings::SetValue(std::string(CloudUploadSystem::kUrlKey), mUrl);
        // The key pair goes to the protected store and not to AppSettings like the values above.
        SetKeys(S3Peer::kKeyId, S3Peer::kSecret);
        lua->SetGlobal("cdn", std::string(kCdn));
        lua->SetGlobal("mUrl", mUrl);
        lua->SetGlobal("root", Engine::Application::persistentDataPath());
        // Capturing starts last, so the checks see only what is logged after the setup.
        capture = std::make_unique<Engine::LogCapture>();
    }
    // The scan has to come before the capture is dropped. If SetUp stopped early, capture is still
    // null and the empty list skips the loop.
    void TearDown() override {
        // No line of the group carries the key pair or a signature.
        for (const auto& m : capture ? capture->Messages() : std::vector<Engine::LogMessage>{}) {
            for (const char* secret : {S3Peer::kKeyId, S3Peer::kSecret, "Signature=", "Authorization", "AWS4-HMAC"})
                EXPECT_EQ(m.condition.find(secret), std::string::npos) << m.condition;
        }
        capture.reset();
        NetFixture::TearDown();
        // The peer outlives the base teardown, which waits for the thread pool, so an upload still
        // in flight there keeps its server until it ends.
        peer.reset();
        AppSettings::SetResourceReader(nullptr);
        AppSettings::Reset();
    }
    void SetKeys(const std::string& id, const std::string& secret) {
        auto store = Engine::ProtectedStore::ForApplication();
        store->SetString(CloudUploadSystem::kAccessKeyIDKey, id);
        store->SetString(CloudUploadSystem::kAccessKeySecretKey, secret);
    }
    // Runs `code` in a script coroutine that sets `done` at its end.
    void RunRoutine(const std::string& code) {
        // The flag is cleared first, so a second call in the same test waits for its own
        // coroutine. A script error leaves done false and the wait runs out after 20 seconds. The
        // ASSERT then leaves only this helper, and the test body goes on.
        Run("done = false Host.StartCoroutine(function() " + code + " done = true end)");
        ASSERT_TRUE(PumpLua("done", 20)) << capture->Dump();
    }
    // Writes a file below the persistent data path, making its parent folders. The stream is a
    // temporary, so the file is flushed and closed before the path is returned, and binary mode
    // keeps the bytes as given.
    std::string File(const std::string& name, const std::string& bytes) {
        const auto p = std::filesystem::path(Engine::Application::persistentDataPath()) / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

    std::unique_ptr<S3Peer> peer;
    std::unique_ptr<Engine::LogCapture> capture;
    std::string mUrl;
};

TEST_F(UploadTest, BytesAndFilesReachThePeer) {
    File("up/hello.txt", "file body");
    RunRoutine(R"(
        local U = Host.UploadSystem
        a = U.UploadFileBytesIEnumerator("avatars/42.png", "\0\137PNG bytes")
        coroutine.yield(a)
        b = U.UploadFileIEnumerator("docs/hello.txt", root .. "/up/hello.txt")
        coroutine.yield(b)
        c = U.UploadFileBytesIEnumerator("a b/你.txt", "wide")
        coroutine.yield(c)
    )");
    EXPECT_TRUE(Eval<bool>("return a.mFinished and not a.keepWaiting and a.result.result"));
    EXPECT_EQ(Eval<std::string>("return a.result.fileUrl"), std::string(kCdn) + "/avatars/42.png");
    // Lua reads \137 as decimal, which is byte 0x89. With the leading zero byte and the nine
    // characters of "PNG bytes" that makes 11, and the explicit length keeps the string from
    // ending at the zero.
    EXPECT_EQ(peer->Object("avatars/42.png"), std::string("\0\x89PNG bytes", 11));
    EXPECT_EQ(Eval<std::string>("return b.result.fileUrl"), std::string(kCdn) + "/docs/hello.txt");
    EXPECT_EQ(peer->Object("docs/hello.txt"), "file body");
    // The reported URL carries the key as it was given, with the space and the non-ASCII character
    // unescaped, and the peer stores the object under the same key.
    EXPECT_EQ(Eval<std::string>("return c.result.fileUrl"), std::string(kCdn) + "/a b/你.txt");
    EXPECT_EQ(peer->Object("a b/你.txt"), "wide");
    EXPECT_TRUE(capture->Contains("Put object succeeded->" + std::string(kCdn) + "/avatars/42.png", Engine::LogType::Log));
    EXPECT_TRUE(capture->Contains("UploadFileAsync->docs/hello.txt file->" + Engine::Application::persistentDataPath() +
                                  "/up/hello.txt"));
}

// Three outcomes are told apart. A refused key or a service error gives a record whose fileUrl
// holds the error text, a local file that cannot be used finishes with no record, and an
// unreachable peer gives a record with an empty fileUrl.
TEST_F(UploadTest, FailuresFillTheRecordAsTheirKindSays) {
    RunRoutine(R"(
        local U = Host.UploadSystem
        refused = U.UploadFileBytesIEnumerator("x/../y", "data")
        coroutine.yield(refused)
        missing = U.UploadFileIEnumerator("k1", root .. "/none.txt")
        coroutine.yield(missing)
        store = U.UploadFileIEnumerator("k2", root .. "/protected.key")
        coroutine.yield(store)
        outside = U.UploadFileIEnumerator("k3", "/etc/hostname")
        coroutine.yield(outside)
    )");
    EXPECT_TRUE(Eval<bool>("return not refused.result.result"));
    const std::string refusal = Eval<std::string>("return refused.result.fileUrl");
    EXPECT_NE(refusal.find("\"..\""), std::string::npos) << refusal;
    EXPECT_TRUE(capture->Contains("Failed with error info: " + refusal));
    for (const char* h : {"missing", "store", "outside"}) {
        SCOPED_TRACE(h);
        EXPECT_TRUE(Eval<bool>(std::string("return ") + h + ".mFinished and " + h + ".result == nil"));
    }
    // A nil result alone would not show whether the file's bytes had been sent, so the peer is
    // asked as well.
    EXPECT_FALSE(peer->Has("k2"));
    EXPECT_FALSE(peer->Has("k3"));

    // A wrong secret: the service's code and message, and the four-field line.
    UploadSystem::mInstance.reset();
    SetKeys(S3Peer::kKeyId, "wrongSecret0123456789abcdefghi");
    RunRoutine(R"(
        wrong = Host.UploadSystem.UploadFileBytesIEnumerator("avatars/1.png", "x")
        coroutine.yield(wrong)
    )");
    EXPECT_FALSE(Eval<bool>("return wrong.result.result"));
    // rfind with position 0 can match only at the start, so this tests for a prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(Eval<std::string>("return wrong.result.fileUrl").rfind("SignatureDoesNotMatch The request signature", 0), 0u);
    EXPECT_TRUE(capture->Contains("Failed with error code: SignatureDoesNotMatch; Error info: The request signature we "
                                  "calculated does not match the signature you provided. Check your key and signing "
                                  "method.. RequestID: HostID:"))
        << capture->Dump();

    // The peer gone: a transport failure, empty URL.
    peer->Stop();
    RunRoutine(R"(
        down = Host.UploadSystem.UploadFileBytesIEnumerator("avatars/2.png", "x")
        coroutine.yield(down)
    )");
    EXPECT_TRUE(Eval<bool>("return down.result ~= nil and not down.result.result and down.result.fileUrl == ''"));
}

TEST_F(UploadTest, AwaitableFormsFromScripts) {
    File("a.txt", "awaited");
    RunRoutine(R"(
        local sys = Host.UploadSystem.Get()
        t1 = sys:UploadFileAsync("aw/a.txt", root .. "/a.txt")
        coroutine.yield(t1)
        t2 = sys:UploadFileBytesAsync("aw/b.bin", "bytes")
        coroutine.yield(t2)
        t3 = sys:UploadFileAsync("aw/c.txt", root .. "/none.txt")
        coroutine.yield(t3)
    )");
    EXPECT_EQ(Eval<std::string>("return t1.Result.fileUrl"), std::string(kCdn) + "/aw/a.txt");
    EXPECT_TRUE(Eval<bool>("return t2.Result.result"));
    EXPECT_EQ(peer->Object("aw/b.bin"), "bytes");
    // The awaitable form reports a missing file as a faulted task, where the IEnumerator form
    // finishes with a nil result. Yielding the faulted task still resumes the coroutine, or done
    // would never be set.
    EXPECT_TRUE(Eval<bool>("return t3.IsFaulted"));
}

// The synchronous form returns its record without any frame being pumped. It reports a missing
// file as a record with result false and an empty URL, neither null nor an exception.
TEST_F(UploadTest, SyncUploadAndDeleteTable) {
    File("s.txt", "sync body");
    auto* sys = UploadSystem::Get();
    auto ok = sys->UploadFileSync("avatars/42.png", Engine::Application::persistentDataPath() + "/s.txt");
    ASSERT_TRUE(ok && ok->result);
    EXPECT_EQ(ok->fileUrl, std::string(kCdn) + "/avatars/42.png");
    EXPECT_EQ(peer->Object("avatars/42.png"), "sync body");
    EXPECT_TRUE(capture->Contains("Put object succeeded"));
    auto bad = sys->UploadFileSync("avatars/43.png", Engine::Application::persistentDataPath() + "/none.txt");
    ASSERT_TRUE(bad);
    EXPECT_FALSE(bad->result);
    EXPECT_EQ(bad->fileUrl, "");
    bool failedLine = false;
    for (const auto& m : capture->Messages()) failedLine = failedLine || m.condition.rfind("Put object failed, ", 0) == 0;
    EXPECT_TRUE(failedLine) << capture->Dump();

    // The rows run in order on a single uploaded object, so the deleting row must stay last. The
    // others miss in different ways: the CDN address is not the bucket address, the leading "x"
    // moves the bucket address away from the start, and the third has no key after the slash.
    struct Case {
        std::string url;
        bool deletes;
    } cases[] = {
        {ok->fileUrl, false},
        {"x" + mUrl + "/avatars/42.png", false},
        {mUrl + "/", false},
        {mUrl + "/avatars/42.png", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        Run("Host.UploadSystem.Get():DeleteRemoteFile('" + c.url + "')");
        // The object is expected to survive the first three rows and to be gone after the fourth.
        EXPECT_EQ(peer->Has("avatars/42.png"), !c.deletes);
    }
    // A key with ".." raises a Lua error instead of being ignored like the rows above, so pcall
    // returns false.
    EXPECT_FALSE(Eval<bool>("return pcall(function() Host.UploadSystem.Get():DeleteRemoteFile(mUrl .. '/x/../y') end)"));
}

TEST_F(UploadTest, OneBackEnd) {
    // Must run before anything calls Get, since the next line already creates the instance.
    EXPECT_TRUE(Eval<bool>("return Host.UploadSystem.mInstance == nil"));
    EXPECT_TRUE(Eval<bool>("return Host.UploadSystem.Get() == Host.UploadSystem.Get()"));
    EXPECT_TRUE(Eval<bool>("return Host.UploadSystem.mInstance == Host.UploadSystem.Get()"));
    auto* cloud = dynamic_cast<CloudUploadSystem*>(UploadSystem::Get());
    ASSERT_NE(cloud, nullptr);
    // The Get calls made so far, from Lua and from C++, share one initialisation.
    EXPECT_EQ(cloud->InitCount(), 1);
    EXPECT_EQ(Eval<std::string>("return Host.UploadSystem.Get().mCDNUrl"), kCdn);
    EXPECT_TRUE(Eval<bool>("return Host.UploadSystem.Get().mAccessKeySecret == nil"));
}

}  // namespace
