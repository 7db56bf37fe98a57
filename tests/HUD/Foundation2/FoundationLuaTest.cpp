/*
 * Runs Lua snippets against the published foundation helpers to check how values, callbacks and
 * errors cross between script and C++. Each test gets a fresh Lua state with the helpers under
 * Host.Tarvik and the persistent folder in the global root. Scripts leave their results in Lua
 * globals, and Eval reads them back as C++ values after the frames or pool work they depend on.
 * The rules of the helpers are tested in more depth in their own C++ tests; here the interest is
 * in conversions such as tables to arrays, nil for an absent error and zero-based indexing.
 */
#include <filesystem>
#include <fstream>
#include <memory>

#include "BaseFrame/Common/DateTime.h"
#include "HUD/Common/Utils/FoundationLua.h"
#include "HUD/Common/Utils/TimerUtil.h"
#include "platform/assets/SceneManager.h"
#include "platform/assets/TemplateReader.h"
#include "platform/async/ThreadPool.h"
#include "platform/core/Application.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/lua/Lua.h"
#include "support/EngineFixture.h"

namespace {

using Engine::Lua::LuaState;

class FoundationLuaTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        lua = std::make_unique<LuaState>();
        Tarvik::PublishFoundationUtils(*lua);
        lua->SetGlobal("root", Engine::Application::persistentDataPath());
    }
    // The script state goes first, then pool work is allowed to finish, and only then does the
    // base class tear the engine down. Reads started by a script run on the pool and must not
    // still be busy at that point.
    void TearDown() override {
        lua.reset();
        Engine::ThreadPool::Default().WaitIdle();
        EngineFixture::TearDown();
    }
    // The code has to be a chunk with its own return statement; without one there is no value to
    // convert to T.
    template <class T>
    T Eval(const std::string& code) {
        return lua->Eval<T>(code, "test");
    }
    std::unique_ptr<LuaState> lua;
};

TEST_F(FoundationLuaTest, TimersTakeScriptFunctions) {
    // The component has to exist before the script runs, because the script takes it from
    // TimerUtil.Instance.
    Engine::GameObject::Create("Timer")->AddComponent<Tarvik::TimerUtil>();
    lua->DoString(R"(
        T = Host.Tarvik.TimerUtil.Instance
        calls, got = 0, nil
        function f(a, b) calls = calls + 1; got = a .. b end
        id1 = T:Timeout(0.5, f, "x", "y")
        id2 = T:Timeout(1.0, f, "p", "q")    -- the same function replaces the first timer
        function g() calls = calls + 100 end
        gid = T:Interval(0, 0.5, g)
        function bad() error("timer boom") end
        T:Interval(0, 0.5, bad)
    )", "test");
    // The script passes no id. It gets one that belongs to the function, so scheduling f twice
    // gives the same id and g gets another.
    EXPECT_EQ(Eval<bool>("return id1 == id2"), true);
    EXPECT_EQ(Eval<bool>("return gid ~= id1"), true);
    Engine::LogCapture capture;
    RunFrames(5, 0.25);  // 1.25 s: f once, g twice (0.75, 1.25)
    // Both callbacks share one counter with different weights: 1 for f plus 2 x 100 for g gives
    // 201. Had the replaced timer fired as well, the sum would be 202.
    EXPECT_EQ(Eval<int>("return calls"), 201);
    EXPECT_EQ(Eval<std::string>("return got"), "pq");
    // The error raised in the script callback ends up in the log and stops neither the frame loop
    // nor the other timers.
    EXPECT_TRUE(capture.Contains("timer boom")) << capture.Dump();
    lua->DoString("T:Clear(gid)", "test");
    // One more second would have brought two further calls of g, so 401, had Clear not worked.
    RunFrames(4, 0.25);
    EXPECT_EQ(Eval<int>("return calls"), 201);
    Engine::Object::DestroyImmediate(Engine::GameObject::Find("Timer"));
    EXPECT_TRUE(Eval<bool>("return Host.Tarvik.TimerUtil.Instance == nil"));
}

TEST_F(FoundationLuaTest, TimerFromASceneAndFromAddComponent) {
    // Types are registered before the scene is read and loaded, because the template names the
    // component only by the text "Tarvik.TimerUtil".
    Tarvik::RegisterFoundationTypes();
    Engine::LogCapture capture;
    auto scene = Engine::TemplateReader::Read(
        R"({"format":1,"roots":[{"name":"Timers","components":[{"type":"Tarvik.TimerUtil"}]}]})", {"Main", nullptr, true});
    ASSERT_TRUE(scene);
    Engine::SceneManager::LoadSceneAsync(scene, "Main", "Scenes/Main");
    RunFrames(1);
    EXPECT_FALSE(capture.Contains("unknown component type")) << capture.Dump();
    lua->DoString(R"(
        fired = {}
        local t = Host.Tarvik.TimerUtil.Get()
        t:Timeout(0.5, function(tag) fired[#fired + 1] = tag .. ':' .. t.gameObject.name end, 'scene')
        local go = Host.Engine.GameObject('Added')
        local added = go:AddComponent('Tarvik.TimerUtil')
        added:Timeout(0.25, function() fired[#fired + 1] = 'added' end)
    )", "test");
    RunFrames(4, 0.25);
    // The timer on the added component was set later but is due at 0.25 s, ahead of the scene
    // timer at 0.5 s. The second entry joins the extra argument of Timeout with the name of the
    // object from the scene.
    EXPECT_EQ(Eval<std::string>("return table.concat(fired, ',')"), "added,scene:Timers");
}

TEST_F(FoundationLuaTest, TimeTexts) {
    // 3725 s is 1 h 2 min 5 s. Seconds2MMSS has no hour field, so the hour is counted in the
    // minutes: 62:05.
    EXPECT_EQ(Eval<std::string>("return Host.Tarvik.TimeUtil.TimeFormatForSeconds(3725, ':')"), "01:02:05");
    EXPECT_EQ(Eval<std::string>("return Host.Tarvik.TimeUtil.Seconds2MMSS(3725, ':')"), "62:05");
    EXPECT_EQ(Eval<int>("return Host.Tarvik.TimeUtil.Seconds2Day(86401)"), 2);
    EXPECT_EQ(Eval<std::string>(R"(
        local d = Host.Tarvik.TimeExtensions.DeserializeDateTime("2026-3-4-5-6-7")
        return Host.Tarvik.TimeUtil.TimeFormatForDateTime(d, Host.Tarvik.TimeUtil.LongDateFormat) .. "|" ..
               Host.Tarvik.TimeExtensions.SafeTimeStamp(d) .. "|" .. d.Year .. "|" .. d:ToString("yyMMdd"))"),
              "2026/03/04 - 05:06:07|2026-3-4-5h6m7s|2026|260304");
    // Month 13 does not raise a script error; it gives the minimum date, which == in Lua compares
    // by value.
    EXPECT_TRUE(Eval<bool>(
        "return Host.Tarvik.TimeExtensions.DeserializeDateTime('2026-13-1-0-0-0') == Host.Tarvik.DateTime.MinValue"));
    EXPECT_EQ(Eval<double>("return Host.Tarvik.TimeUtil.GetPastSpan(5, 65).TotalSeconds"), 60.0);
    // A bad pattern is a script error, not a crash.
    EXPECT_FALSE(Eval<bool>("return (pcall(Host.Tarvik.TimeUtil.TimeFormatForDateTime, Host.Tarvik.DateTime.MinValue, 'q'))"));
}

TEST_F(FoundationLuaTest, PreferenceArraysFromTables) {
    lua->DoString(R"(
        local P = Host.Tarvik.PlayerPrefsUtil
        P.SetIntArray("A", {1, 2, 3, 4, 5})
        P.SetIntArray("A", {7, 8, 9})
        P.SetBool("B", true)
        P.SetVector3("V", Host.Engine.Vector3(1, 2, 3))
        a = P.GetIntArray("A")
        empty = P.GetStringArray("none")
    )", "test");
    EXPECT_EQ(Eval<int>("return a.Count"), 3);
    // The returned array is indexed from 0, unlike the Lua table that was stored: 7 + 9 = 16.
    EXPECT_EQ(Eval<int>("return a[0] + a[2]"), 16);
    // The second, shorter array left item 4 of the first one in storage.
    EXPECT_EQ(Eval<int>("return Host.Tarvik.PlayerPrefsUtil.GetInt('AIntArray4')"), 5);
    EXPECT_TRUE(Eval<bool>("return Host.Tarvik.PlayerPrefsUtil.GetBool('B')"));
    EXPECT_EQ(Eval<float>("return Host.Tarvik.PlayerPrefsUtil.GetVector3('V').z"), 3.f);
    EXPECT_TRUE(Eval<bool>("return empty.Count == 1 and empty[0] == nil"));
    EXPECT_EQ(Eval<int>("return Host.Tarvik.PlayerPrefsUtil.GetInt('missing', 4)"), 4);
}

TEST_F(FoundationLuaTest, FileResultsAndWaitableHandles) {
    // The raw C++ string passes \0 on unchanged, and Lua turns it into a zero byte, so the file
    // holds three bytes.
    lua->DoString(R"(
        local F = Host.Tarvik.FileUtils
        okCreate = F.CreateDir(root .. "/d")
        okWrite = F.WriteAllBytes(root .. "/d/f.bin", "a\0b")
        refused = F.DeleteFile("/etc/passwd")
        missing = F.DeleteInDir(root .. "/nope")
        done = false
        Host.StartCoroutine(function()
            local op = Host.Tarvik.AsyncIO.FileOperation.CoReadAllBytes(root .. "/d/f.bin")
            coroutine.yield(op)
            readBytes = op.bytes
            local bad = Host.Tarvik.AsyncIO.CoReadAllBytes(root .. "/d/none.bin")
            coroutine.yield(bad)
            badErr, badBytes = bad.err, bad.bytes
            done = true
        end)
    )", "test");
    EXPECT_TRUE(Eval<bool>("return okCreate == nil and okWrite == nil"));
    EXPECT_NE(Eval<std::string>("return refused.Message").find("is denied"), std::string::npos);
    EXPECT_NE(Eval<std::string>("return missing.Message").find("nope"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(Engine::Application::persistentDataPath()) / "d" / "f.bin"));
    // Each read needs the pool to finish and then a frame to resume the coroutine, and there are
    // two reads in a row. The limit of 100 rounds turns a read that never completes into a failed
    // assertion instead of a hang.
    for (int i = 0; i < 100 && !Eval<bool>("return done"); ++i) {
        Engine::ThreadPool::Default().WaitIdle();
        RunFrames(1);
    }
    ASSERT_TRUE(Eval<bool>("return done"));
    EXPECT_EQ(Eval<std::string>("return readBytes"), std::string("a\0b", 3));
    // A failed read still resumes the waiting coroutine; it is told apart by err being set and
    // bytes being nil.
    EXPECT_TRUE(Eval<bool>("return badBytes == nil and badErr ~= nil"));
}

TEST_F(FoundationLuaTest, EncryptionHelpers) {
    EXPECT_EQ(Eval<std::string>("return Host.Tarvik.EncryptUntil.SHA1Encrypt('')"),
              "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
    // The 11 bytes of text are padded to one 16-byte AES block, which makes 24 Base64 characters.
    // Equal text and key have to give equal output for this comparison to hold.
    EXPECT_EQ(Eval<std::string>("return Host.Tarvik.EncryptUntil.AesEncryptor_Base64('hello world', '0123456789abcdef')"),
              "gWm+1O9JqIdFWcWyANqt5w==");
    EXPECT_EQ(Eval<std::string>(
                  "return Host.Tarvik.EncryptUntil.AesDecryptor_Base64('gWm+1O9JqIdFWcWyANqt5w==', '0123456789abcdef')"),
              "hello world");
    // Text that is not Base64, like a key of the wrong length below, gives nil and not a script
    // error.
    EXPECT_TRUE(Eval<bool>("return Host.Tarvik.EncryptUntil.AesDecryptor_Base64('%%%', '0123456789abcdef') == nil"));
    EXPECT_TRUE(Eval<bool>("return Host.Tarvik.EncryptUntil.AesEncryptor_Base64('x', 'short') == nil"));
    // An unknown hash name does raise an error. The chunk returns only e, the second result of
    // pcall, which is the message.
    EXPECT_NE(Eval<std::string>("local ok, e = pcall(Host.Tarvik.EncryptUntil.SHA1, 'a', 'klingon') return e")
                  .find("SHA1加密出错："),
              std::string::npos);
}

}  // namespace
