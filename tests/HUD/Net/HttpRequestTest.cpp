/*
 * Runs HttpRequest and its Lua bindings against a real HTTP server on the loopback interface, and
 * checks the table of file content types. SetUp starts the server on its own thread and publishes
 * its address as `base`. Requests are issued from Lua, the test pumps frames until their callbacks
 * or tasks finish, and the outcomes are read back from the Lua table `got`. The server thread and
 * the test share the `stopping` flag, which releases a handler that answers late on purpose.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "HUD/Common/Net/FileContentType.h"
#include "NetFixture.h"
#include "platform/core/Debug.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

// Makes an opaque red RGBA image in memory, so the texture tests know both its size and the value
// of each pixel.
std::string Png(int w, int h) {
    std::vector<unsigned char> px(static_cast<size_t>(w * h * 4));
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = 255;
        px[i + 1] = 0;
        px[i + 2] = 0;
        px[i + 3] = 255;
    }
    int len = 0;
    unsigned char* out = stbi_write_png_to_mem(px.data(), w * 4, w, h, 4, &len);
    std::string s(reinterpret_cast<char*>(out), static_cast<size_t>(len));
    // The encoder hands over a buffer it allocated; the string above has copied the bytes, so it
    // can be released here.
    STBIW_FREE(out);
    return s;
}

// 16-bit mono PCM, `frames` samples of a ramp.
std::string Wav(int frames, int rate = 8000) {
    // Appends the low n bytes of v, lowest byte first, as WAV requires. 8000 is 0x1F40, so with n
    // = 4 it writes 40 1F 00 00.
    auto le = [](std::string& s, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    std::string s = "RIFF";
    // The RIFF size leaves out its own first 8 bytes. The header is 44 bytes, so the field is 36
    // plus the sample data: 800 frames give 1600 data bytes, 1636 in this field and a file of 1644
    // bytes.
    le(s, 36 + frames * 2, 4);
    s += "WAVEfmt ";
    le(s, 16, 4);
    le(s, 1, 2);
    le(s, 1, 2);
    le(s, static_cast<std::uint32_t>(rate), 4);
    // Bytes per second: one channel of two-byte samples. The block size and bit depth that follow
    // must agree with it.
    le(s, static_cast<std::uint32_t>(rate * 2), 4);
    le(s, 2, 2);
    le(s, 16, 2);
    s += "data";
    le(s, static_cast<std::uint32_t>(frames * 2), 4);
    // The ramp climbs by 100 per sample and wraps once it passes the 16-bit range: sample 327 is
    // 32700 and sample 328 becomes -32736.
    for (int i = 0; i < frames; ++i) le(s, static_cast<std::uint32_t>(static_cast<std::int16_t>(i * 100)), 2);
    return s;
}

// The reply expected from /echo for the multipart form in PostBodies. The text contains a zero
// byte, so the length is passed explicitly; built from the pointer alone, the string would end
// right after 'pic='.
std::string MultipartEcho() {
    static const char text[] = "type=multipart/form-data\npart a=x file= mime=\npart pic=\0\1\2bin file=p.png mime=image/png\n";
    return std::string(text, sizeof text - 1);
}

// Owns the server, its thread and the routes, each of which produces one kind of answer: success,
// error status, delay, damaged media, redirect or echo.
class HttpRequestTest : public NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        server.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
        server.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        server.Get("/silent", [this](const httplib::Request&, httplib::Response& res) {
            // Holds the answer back for about 3 seconds, longer than the 1 second timeout used
            // against it. Checking the flag every 10 ms lets TearDown finish without waiting for
            // the full delay.
            for (int i = 0; i < 300 && !stopping; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content("late", "text/plain");
        });
        server.Get("/fail500", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_header("X-Reason", "test");
            res.set_content("boom body", "text/plain");
        });
        server.Get("/png", [](const httplib::Request&, httplib::Response& res) { res.set_content(Png(3, 2), "image/png"); });
        server.Get("/html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body>not an image</body></html>", "text/html");
        });
        server.Get("/wav", [](const httplib::Request&, httplib::Response& res) { res.set_content(Wav(800), "audio/wav"); });
        server.Get("/wav-cut", [](const httplib::Request&, httplib::Response& res) {
            // Keeps the 44 byte header and 256 of the 1600 data bytes, so the header announces
            // more samples than arrive.
            res.set_content(Wav(800).substr(0, 300), "audio/wav");
        });
        server.Get("/wav-header", [](const httplib::Request&, httplib::Response& res) {
            // Stops right after the size of the format chunk, so the channel count, rate and bit
            // depth are all absent.
            res.set_content(Wav(800).substr(0, 20), "audio/wav");
        });
        server.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", "file:///etc/hostname");
        });
        server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            const std::string type = req.get_header_value("Content-Type");
            // Cuts off what follows the semicolon, since a multipart type carries a boundary there
            // that the tests cannot predict. Without a semicolon find returns npos and the whole
            // type is kept.
            std::string out = "type=" + type.substr(0, type.find(';')) + "\n";
            // httplib puts URL-encoded fields in params and multipart sections in files. Both are
            // ordered by key, so the echoed lines come in a fixed order.
            for (const auto& [k, v] : req.params) out += "param " + k + "=" + v + "\n";
            for (const auto& [k, f] : req.files)
                out += "part " + k + "=" + f.content + " file=" + f.filename + " mime=" + f.content_type + "\n";
            res.set_content(out, "text/plain");
        });
        server.Post("/raw", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
        });
        // Each connection serves one request, so none stays open and idle when the server is
        // stopped.
        server.set_keep_alive_max_count(1);
        // Binding here, before the thread starts, makes the port known to the test thread and lets
        // the system choose a free one.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server.listen_after_bind(); });
        // stop() before the accept loop runs would be lost.
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lua->SetGlobal("base", "http://127.0.0.1:" + std::to_string(port));
        // Record(name) returns a handler that stores its arguments under that name and counts its
        // calls, so a handler run twice can be told from one run once.
        Run(R"(
            got = {}
            function Record(name)
                return function(payload, err) got[name] = { payload = payload, err = err, calls = (got[name] and got[name].calls or 0) + 1 } end
            end
        )");
    }
    void TearDown() override {
        // The flag is set first so that a handler still waiting in /silent returns and the join
        // below does not sit out its delay.
        stopping = true;
        server.stop();
        // The thread is not joinable if SetUp ended at its port check. Once started it must be
        // joined, because destroying a joinable std::thread terminates the program.
        if (thread.joinable()) thread.join();
        NetFixture::TearDown();
    }
    // A loopback port nobody listens on.
    static int ClosedPort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, which makes bind pick a free one; getsockname
        // reads it back and close gives it up, so a connection to it is refused.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(fd);
        return ntohs(a.sin_port);
    }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    // Atomic because the test thread writes it while server threads read it.
    std::atomic<bool> stopping{false};
};

TEST_F(HttpRequestTest, GetReportsHandlerOrErrorText) {
    lua->SetGlobal("closed", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x");
    // Covers success, an error status, a refused connection and a timeout. The last request has no
    // handler and must simply complete without an error.
    Run(R"(
        local H = Host.HttpRequest
        H.Get(base .. "/empty", Record("empty"), 5)
        H.Get(base .. "/missing", Record("missing"), 5)
        H.Get(closed, Record("refused"), 5)
        H.Get(base .. "/silent", Record("silent"), 1)
        H.Get(base .. "/empty", nil, 5)
    )");
    // In Lua `~=` binds tighter than `and`, so this waits until all four entries exist. The limit
    // of 10 leaves room for the 1 second timeout of /silent.
    ASSERT_TRUE(PumpLua("got.empty and got.missing and got.refused and got.silent ~= nil", 10));
    EXPECT_TRUE(Eval<bool>("return got.empty.payload ~= nil and got.empty.err == nil"));
    // A response without a body still counts as a success and reads as an empty string, not nil.
    EXPECT_EQ(Eval<std::string>("return got.empty.payload.text"), "");
    EXPECT_TRUE(Eval<bool>("return got.missing.payload == nil"));
    EXPECT_EQ(Eval<std::string>("return got.missing.err"), "HTTP/1.1 404 Not Found");
    // Matching 'onnect' accepts the word with either a capital or a small c.
    EXPECT_TRUE(Eval<bool>("return got.refused.payload == nil and got.refused.err:find('onnect') ~= nil"))
        << Eval<std::string>("return tostring(got.refused.err)");
    EXPECT_TRUE(Eval<bool>("return got.silent.payload == nil"));
    EXPECT_NE(Eval<std::string>("return got.silent.err").find("timed out"), std::string::npos);
    // Each of the four has been called at least once by now, so a sum of 4 means exactly once
    // each.
    EXPECT_EQ(Eval<int>("return got.empty.calls + got.missing.calls + got.refused.calls + got.silent.calls"), 4);
}

TEST_F(HttpRequestTest, PostBodies) {
    // Three encodings: PostWithHead sends its text unchanged as JSON, a form with plain fields is
    // sent URL-encoded, and one AddBinaryData call turns the whole form into multipart.
    Run(R"(
        local H = Host.HttpRequest
        H.PostWithHead(base .. "/raw", '{"name":"张三","n":1}', Record("json"), 5)
        local plain = Host.Engine.Net.HttpForm()
        plain:AddField("a", "1 2&3")
        plain:AddField("名", "值")
        H.Post(base .. "/echo", plain, Record("plain"), 5)
        local multi = Host.Engine.Net.HttpForm()
        multi:AddField("a", "x")
        multi:AddBinaryData("pic", "\0\1\2bin", "p.png", "image/png")
        H.Post(base .. "/echo", multi, Record("multi"), 5)
    )");
    ASSERT_TRUE(PumpLua("got.json and got.plain and got.multi ~= nil"));
    EXPECT_EQ(Eval<std::string>("return got.json.payload.text"), "application/json|{\"name\":\"张三\",\"n\":1}");
    // The value '1 2&3' holds a space and a separator. It comes back whole only if it was escaped
    // on sending; a bare & would have split it into a second parameter.
    EXPECT_EQ(Eval<std::string>("return got.plain.payload.text"),
              "type=application/x-www-form-urlencoded\nparam a=1 2&3\nparam 名=值\n");
    EXPECT_EQ(Eval<std::string>("return got.multi.payload.text"),
              MultipartEcho());
}

TEST_F(HttpRequestTest, TexturesAndAudioClipsDecodeOrFail) {
    // The second argument of GetTexture is the no-read switch: passing true gives a texture of the
    // same size whose isReadable is false.
    Run(R"(
        local H = Host.HttpRequest
        H.GetTexture(base .. "/png", false, Record("png"))
        H.GetTexture(base .. "/png", true, Record("pngNoRead"))
        H.GetTexture(base .. "/html", false, Record("html"))
        H.GetAudioClip(base .. "/wav", Host.Engine.AudioType.WAV, Record("wav"))
        H.GetAudioClip(base .. "/wav-cut", Host.Engine.AudioType.WAV, Record("cut"))
        H.GetAudioClip(base .. "/wav-header", Host.Engine.AudioType.WAV, Record("header"))
        H.GetAudioClip(base .. "/wav", Host.Engine.AudioType.MPEG, Record("wrongType"))
    )");
    ASSERT_TRUE(PumpLua("got.png and got.pngNoRead and got.html and got.wav and got.cut and got.header and got.wrongType ~= nil"));
    EXPECT_EQ(Eval<std::string>("local t = got.png.payload return t.width .. 'x' .. t.height .. ' ' .. tostring(t.isReadable)"),
              "3x2 true");
    // Pixel (2, 1) is the far corner of the 3 by 2 image, so reading it shows that the whole image
    // was decoded.
    EXPECT_EQ(Eval<double>("return got.png.payload:GetPixel(2, 1).r"), 1.0);
    EXPECT_EQ(Eval<std::string>("local t = got.pngNoRead.payload return t.width .. 'x' .. t.height .. ' ' .. tostring(t.isReadable)"),
              "3x2 false");
    // The server answers 200 here, so the failure comes from decoding and the error text says so.
    EXPECT_TRUE(Eval<bool>("return got.html.payload == nil and got.html.err:find('cannot decode texture') ~= nil"));
    EXPECT_EQ(Eval<std::string>("local c = got.wav.payload return c.channels .. ' ' .. c.frequency .. ' ' .. c.samples"),
              "1 8000 800");
    // Samples missing, format missing, and intact WAV data requested as MPEG: each must give an
    // error text and no clip, rather than a partial one.
    for (const char* name : {"cut", "header", "wrongType"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Eval<bool>(std::string("return got.") + name + ".payload == nil and #got." + name + ".err > 0"))
            << Eval<std::string>(std::string("return tostring(got.") + name + ".err)");
    }
}

TEST_F(HttpRequestTest, AwaitableFormsCompleteOrFault) {
    Run(R"(
        ok = Host.HttpRequest.GetAsync(base .. "/empty", 5)
        bad = Host.HttpRequest.GetAsync(base .. "/fail500", 5)
        form = Host.Engine.Net.HttpForm()
        form:AddField("k", "v")
        posted = Host.HttpRequest.PostAsync(base .. "/echo", form, 5)
    )");
    // IsCompleted is also true for a task that failed, so `bad` does not hold up the wait.
    ASSERT_TRUE(PumpLua("ok.IsCompleted and bad.IsCompleted and posted.IsCompleted"));
    EXPECT_EQ(Eval<int>("return ok.Result.responseCode"), 200);
    EXPECT_TRUE(Eval<bool>("return ok.Result.result == Host.Engine.Net.WebRequestResult.Success"));
    EXPECT_EQ(Eval<std::string>("return posted.Result.downloadHandler.text"), "type=application/x-www-form-urlencoded\nparam k=v\n");
    EXPECT_TRUE(Eval<bool>("return bad.IsFaulted"));
    EXPECT_EQ(Eval<std::string>("return bad.Error"), "HTTP/1.1 500 Internal Server Error");

    // The fault carries the request: code, body, headers.
    auto task = HttpRequest::GetAsync("http://127.0.0.1:" + std::to_string(port) + "/fail500", 5);
    ASSERT_TRUE(Pump([&] { return task.IsCompleted(); }));
    try {
        // GetResult raises the stored fault. The FAIL after it catches a version that would return
        // normally for a 500 answer.
        task.GetResult();
        FAIL() << "no fault";
    } catch (const HttpRequestError& e) {
        EXPECT_EQ(e.request()->responseCode(), 500);
        EXPECT_EQ(e.request()->downloadHandler()->text(), "boom body");
        // The server sent the header as X-Reason, so the lookup has to ignore case.
        EXPECT_EQ(e.request()->GetResponseHeader("x-reason"), "test");
        EXPECT_EQ(e.request()->result(), Engine::Net::WebRequestResult::ProtocolError);
    }
}

TEST_F(HttpRequestTest, WaitableTextureDownload) {
    Engine::LogCapture capture;
    lua->SetGlobal("unreachable", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/t.png");
    // An empty or nil address yields nil instead of an object to wait on. The coroutine yields on
    // the good download and then on the failing one, so `done` is set only if both stop waiting.
    Run(R"(
        empty = Host.HttpRequest.GetTextureAsync("", false)
        none = Host.HttpRequest.GetTextureAsync(nil, false)
        good = Host.HttpRequest.GetTextureAsync(base .. "/png", true)
        lost = Host.HttpAsyncOperationHandler(unreachable, false)
        done = false
        Host.StartCoroutine(function() coroutine.yield(good) coroutine.yield(lost) done = true end)
    )");
    EXPECT_TRUE(Eval<bool>("return empty == nil and none == nil"));
    // No frame has been pumped since the call, so the download must still be pending here.
    EXPECT_TRUE(Eval<bool>("return good.keepWaiting and not good.mFinished"));
    ASSERT_TRUE(PumpLua("done")) << Eval<std::string>("return tostring(good.mFinished) .. tostring(lost.mFinished)") << capture.Dump();
    EXPECT_EQ(Eval<int>("return good.result.width"), 3);
    // A failed download also counts as finished, with a nil result; otherwise the coroutine would
    // wait forever.
    EXPECT_TRUE(Eval<bool>("return lost.mFinished and lost.result == nil and not lost.keepWaiting"));
    // Counts error lines that contain the arrow and the address, so a failure reported twice would
    // be noticed.
    size_t lines = 0;
    for (const auto& m : capture.Messages())
        if (m.type == Engine::LogType::Error && m.condition.find(" -> " + Eval<std::string>("return unreachable")) != std::string::npos)
            ++lines;
    EXPECT_EQ(lines, 1u) << capture.Dump();
}

TEST_F(HttpRequestTest, DestroyedInsCallsNoHandler) {
    Run(R"(Host.HttpRequest.Get(base .. "/silent", Record("late"), 0))");
    // Gives the request a couple of frames to get under way before its owner is destroyed.
    RunFrames(2);
    Engine::Object::DestroyImmediate(host->gameObject());
    stopping = true;  // the server answers now
    // The condition is never true, so this pumps for the full half second and gives the late
    // answer time to arrive.
    Pump([] { return false; }, 0.5);
    EXPECT_TRUE(Eval<bool>("return got.late == nil"));
    EXPECT_TRUE(Eval<bool>("return Host.HttpRequest.Ins == nil"));
    // With the instance gone, a new request raises an error to the script instead of being dropped
    // silently.
    EXPECT_FALSE(Eval<bool>("return pcall(Host.HttpRequest.Get, base .. '/empty', nil, 1)"));
}

TEST_F(HttpRequestTest, OnlyHttpAndHttpsReachable) {
    // The file address is tried directly and through a 302 answer from the server, because a check
    // of the first address alone would let the redirect through.
    Run(R"(
        Host.HttpRequest.Get("file:///etc/hostname", Record("file"), 5)
        Host.HttpRequest.Get(base .. "/to-file", Record("redirect"), 5)
    )");
    ASSERT_TRUE(PumpLua("got.file and got.redirect ~= nil"));
    EXPECT_TRUE(Eval<bool>("return got.file.payload == nil and #got.file.err > 0"));
    EXPECT_TRUE(Eval<bool>("return got.redirect.payload == nil and #got.redirect.err > 0"));
}

TEST_F(HttpRequestTest, SmallMembers) {
    Engine::LogCapture capture;
    EXPECT_TRUE(Eval<bool>("return Host.HttpRequest.IsIpv6('::1')"));
    // The .invalid domain is reserved and never resolves, so this takes the lookup failure path:
    // the answer is false and one error naming the host is logged.
    EXPECT_FALSE(Eval<bool>("return Host.HttpRequest.IsIpv6('no-such-host.invalid')"));
    EXPECT_EQ(capture.Count(Engine::LogType::Error), 1u) << capture.Dump();
    EXPECT_TRUE(capture.Contains("no-such-host.invalid", Engine::LogType::Error));
    // Called without arguments, Get returns the current instance; with an address it starts a
    // request.
    EXPECT_TRUE(Eval<bool>("return Host.HttpRequest.Ins == Host.HttpRequest.Get()"));
    // The joined string is empty only if both calls return an empty string, so GetFullUrl gives
    // nothing even for a complete address.
    EXPECT_EQ(Eval<std::string>("return Host.HttpRequest.Ins:GetFullUrl('http://a/b') .. Host.HttpRequest.Ins:GetFullUrl('')"), "");
    // The latest to wake wins.
    auto* second = Engine::GameObject::Create("Http2")->AddComponent<HttpRequest>();
    EXPECT_EQ(HttpRequest::Ins(), second);
}

// The leading dot is optional and case is ignored. The argument is taken as an extension, not a
// file name, so 'photo.png' gets the general type, as do unknown and empty ones.
TEST(FileContentTypeTest, Lookups) {
    struct Case {
        const char* ext;
        const char* type;
    } cases[] = {
        {"png", "image/png"}, {".png", "image/png"}, {".PNG", "image/png"}, {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"}, {".gif", "image/gif"}, {".mp3", "audio/mpeg"}, {".wav", "audio/wav"},
        {".m4a", "audio/m4a"}, {".mp4", "video/mp4"}, {".txt", "text/plain"}, {".html", "text/html"},
        {".js", "application/x-javascript"}, {".rar", "application/octet-stream"}, {".323", "text/h323"},
        {".zip", "application/x-zip-compressed"}, {".json", "application/octet-stream"},
        {"photo.png", "application/octet-stream"}, {".ogg", "application/octet-stream"},
        {".webp", "application/octet-stream"}, {".svg", "application/octet-stream"}, {"", "application/octet-stream"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileContentType::GetMimeType(std::string(c.ext)), c.type) << c.ext;
    // An absent value is an error, unlike the empty string, which gets the general type.
    EXPECT_THROW(FileContentType::GetMimeType(std::nullopt), std::invalid_argument);
    // These four are not in the table, so the octet-stream answers above come from the fallback
    // and not from an entry.
    for (const char* absent : {".json", ".ogg", ".webp", ".svg"}) EXPECT_EQ(FileContentType::mappings().count(absent), 0u);
    EXPECT_GT(FileContentType::mappings().size(), 500u);
}

TEST_F(HttpRequestTest, MimeFromScripts) {
    EXPECT_EQ(Eval<std::string>("return Host.FileContentType.GetMimeType('.PNG')"), "image/png");
    EXPECT_EQ(Eval<std::string>("return Host.FileContentType.mappings['.zip']"), "application/x-zip-compressed");
    // The message is compared in full, so scripts receive it without a source position in front.
    EXPECT_EQ(Eval<std::string>("local ok, e = pcall(Host.FileContentType.GetMimeType, nil) return e"),
              "argument 'extension' is null");
}

}  // namespace
