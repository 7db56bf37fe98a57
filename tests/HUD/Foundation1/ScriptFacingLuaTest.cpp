/*
 * Runs Lua code against the published C++ helpers to check what scripts see: argument conversion,
 * multiple return values, and C++ exceptions turned into Lua errors. The fixture creates a Lua
 * state and publishes both groups of bindings into it. Each test runs a chunk that stores results
 * in Lua globals, then reads them back with Eval from the same state. Receiver messages go the
 * other way, from the shell into functions of a script table.
 */
#include <gtest/gtest.h>

#include "HUD/Common/LuaCallJava/JavaReceiveMgr.h"
#include "HUD/Common/LuaCallJava/LuaCallJavaLua.h"
#include "HUD/Common/Utils/ScriptUtilsLua.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/lua/Lua.h"
#include "platform/shell/AndroidJava.h"
#include "platform/shell/MessageRouter.h"
#include "support/EngineFixture.h"

using namespace Tarvik;
namespace L = Engine::Lua;
namespace Android = Engine::Android;

namespace {

class ScriptFacingTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        lua = std::make_unique<L::LuaState>();
        PublishScriptUtils(*lua);
        PublishLuaCallJava(*lua);
    }
    void TearDown() override {
        // The factory lambda uses this fixture and its Lua state, so it is cleared before the
        // state is destroyed.
        ReceiveLuaBehaviour::SetBindingFactory(nullptr);
        Android::JavaRuntime::Set(nullptr);
        lua.reset();
        EngineFixture::TearDown();
    }
    // Globals set by one chunk stay visible to later Run and Eval calls; names declared local do
    // not.
    void Run(const std::string& code) { lua->DoString(code, "test"); }
    template <class R> R Eval(const std::string& code) { return lua->Eval<R>(code, "test"); }
    std::unique_ptr<L::LuaState> lua;
};

TEST_F(ScriptFacingTest, LZ4FromScripts) {
    // The source is 4 bytes repeated 250 times, and its zero byte shows that strings cross over by
    // length. Encoding returns the count and the padded buffer, so packed:sub(1, n) cuts out the
    // block. The extra parentheses around gsub drop its second result, the replacement count,
    // which would otherwise be passed as the capacity.
    Run(R"(
        local LZ4 = Host.Tarvik.DataPacker.LZ4
        src = string.rep("ab\0c", 250)
        n, packed = LZ4.EncodeFromLuaStr(src, 1000, false)
        m, back = LZ4.DecodeFromLuaStr(packed:sub(1, n), 1000)
        hn, hback = LZ4.DecodeFromHexStr((packed:sub(1, n):gsub('.', function(c) return string.format('%02X', c:byte()) end)), 1200)
        small = LZ4.EncodeFromLuaStr(src, 4, true)
        ok, err = pcall(LZ4.DecodeFromLuaStr, packed:sub(1, n), 10)
        hexok, hexerr = pcall(LZ4.DecodeFromHexStr, "abc", 10)
    )");
    EXPECT_GT(Eval<int>("return n"), 0);
    EXPECT_EQ(Eval<int>("return #packed"), 1000);
    EXPECT_EQ(Eval<int>("return m"), 1000);
    EXPECT_TRUE(Eval<bool>("return back == src"));
    EXPECT_EQ(Eval<int>("return hn"), 1000);
    // The buffer has the capacity's length, so only its first 1000 bytes are compared with the
    // source.
    EXPECT_EQ(Eval<int>("return #hback"), 1200);
    EXPECT_TRUE(Eval<bool>("return hback:sub(1, 1000) == src"));
    EXPECT_EQ(Eval<int>("return small"), 0);
    EXPECT_FALSE(Eval<bool>("return ok"));
    // The message arrives as a plain string with no script position added in front.
    EXPECT_EQ(Eval<std::string>("return err"), "LZ4 block is corrupted, or invalid length has been given.");
    EXPECT_EQ(Eval<std::string>("return hexerr"), "HexConverterInvalidSourceLengthException");
}

TEST_F(ScriptFacingTest, SortedSetAndTextHelpers) {
    // The values collapse to {1, 5, 9}, and NotExceed with 5 removes 5 and 9, leaving {1}. Lua
    // strings cannot be changed in place, so HexStringToBytes returns the filled buffer as a
    // second result.
    Run(R"(
        local S = Host.Tarvik.IntSortedSet
        s = S()
        for _, v in ipairs({9, 1, 5, 5}) do s:Add(v) end
        s:RemoveWhere(S.ECondition.NotExceed, 5)
        s.predicate = 3
        t = Host.Tarvik.IntSortedSet()
        count, bytes = Host.Tarvik.StringUtil.HexStringToBytes("0aff", "\0\0\0")
    )");
    EXPECT_EQ(Eval<int>("return s.Count"), 1);
    EXPECT_EQ(Eval<int>("return s.Max"), 1);
    // The set handed to scripts is indexed from zero, unlike a Lua table.
    EXPECT_EQ(Eval<int>("return s:GetSet()[0]"), 1);
    EXPECT_EQ(Eval<int>("return s.predicate"), 3);
    // An empty set reports 0 as its minimum.
    EXPECT_EQ(Eval<int>("return t.Min"), 0);
    EXPECT_EQ(Eval<int>("return Host.Tarvik.StringUtil.GetByteCount('éab')"), 4);
    EXPECT_EQ(Eval<int>("return Host.Tarvik.StringUtil.GetByteCount(nil)"), 0);
    EXPECT_EQ(Eval<int>("return count"), 2);
    // Two bytes were written; the third keeps its value from the buffer passed in.
    EXPECT_TRUE(Eval<bool>("return bytes == '\\x0a\\xff\\0'"));
    EXPECT_EQ(Eval<int>("local l = Host.Tarvik.CollectionsGenericUtil.CreateVector3List() return l.Count"), 0);
}

// A receiver binding over a script table, standing in for the script-bound component.
class TableBinding : public IReceiveLuaBinding {
public:
    explicit TableBinding(L::LuaState& lua) : mLua(lua) {}
    // Looks the table up by its global name at this moment, so the script defining it must have
    // run before.
    void AddLuaClass(const std::string& name) override { mSelf = mLua.GetGlobal<L::LuaTable>(name); }
    void CallLuaFun(const std::string& fun, const std::string& arg) override {
        // A name without a function is skipped silently, which lets the shell send messages that
        // the script does not handle.
        auto f = mSelf.Get<L::LuaRef>(fun);
        // The table goes first because functions declared with a colon take it as self.
        if (f.IsFunction()) L::LuaFunction(f).Call(mSelf, arg);
    }

private:
    L::LuaState& mLua;
    L::LuaTable mSelf;
};

TEST_F(ScriptFacingTest, ShellMessagesReachScriptFunctions) {
    ReceiveLuaBehaviour::SetBindingFactory([this](ReceiveLuaBehaviour&) { return std::make_unique<TableBinding>(*lua); });
    Run(R"(
        Receiver = { got = {} }
        function Receiver:OnPay(data) self.got[#self.got + 1] = data end
        function Receiver:Broken(data) error("script failed") end
    )");
    // The manager has to exist before the next line fetches it through its singleton from Lua.
    Engine::GameObject::Create("JavaReceiveMgr")->AddComponent<JavaReceiveMgr>();
    Run("Host.Tarvik.Singleton_JavaReceiveMgr.Get():AddLuaClass('Receiver')");
    Engine::Shell::MessageRouter::SendMessage("JavaReceiveMgr", "ReceiveJava", R"({"returnFunStr":"OnPay","data":{"id":3}})");
    // The table has no such function, so this adds nothing to got.
    Engine::Shell::MessageRouter::SendMessage("JavaReceiveMgr", "ReceiveJava", R"({"returnFunStr":"Missing","data":1})");
    // Capturing starts here so that the log covers the failing call alone.
    Engine::LogCapture log;
    Engine::Shell::MessageRouter::SendMessage("JavaReceiveMgr", "ReceiveJava", R"({"returnFunStr":"Broken","data":1})");
    EXPECT_TRUE(log.Contains("message Eroor", Engine::LogType::Error));
    EXPECT_TRUE(log.Contains("script failed", Engine::LogType::Error));
    // Here a script calls into C++, which calls back into a script function of the same state.
    Run(R"(Host.Tarvik.Singleton_JavaReceiveMgr.Get():ReceiveJava('{"returnFunStr":"OnPay","data":"two"}'))");
    // Only the two OnPay messages count: the missing and the broken function stored nothing.
    EXPECT_EQ(Eval<int>("return #Receiver.got"), 2);
    EXPECT_EQ(Eval<std::string>("return Receiver.got[1]"), "{\n  \"id\": 3\n}");
    EXPECT_EQ(Eval<std::string>("return Receiver.got[2]"), "two");
    EXPECT_TRUE(Eval<bool>("return Host.Tarvik.Singleton_JavaReceiveMgr.Get().tab ~= nil"));
}

TEST_F(ScriptFacingTest, NativeBridgeFromScripts) {
    // The shared pointer is kept here so the recorded calls can be read after the script has run.
    auto java = std::make_shared<Android::RecordingJavaRuntime>();
    java->AddClass("com.example.Tools");
    java->SetResult(Android::JavaValue(int32_t{42}));
    Android::JavaRuntime::Set(java);
    // The Lua table supplies the arguments by position: 'x' for A and true for Z.
    EXPECT_EQ(Eval<int>("return Host.Tarvik.NativeBridge.CallStaticIntMethod('com.example.Tools', 'sum', '(AZ)I', {'x', true})"), 42);
    ASSERT_EQ(java->Calls().size(), 1u);
    EXPECT_EQ(java->Calls()[0].args, (std::vector<Android::JavaValue>{Android::JavaValue(std::string("x")), Android::JavaValue(true)}));
    // The first call fails on its signature. The second has a valid one but names a class that was
    // not added to the runtime.
    Run(R"(
        ok, err = pcall(Host.Tarvik.NativeBridge.CallStaticVoidMethod, 'com.example.Tools', 'm', '(Q)V', {1})
        ok2, err2 = pcall(Host.Tarvik.NativeBridge.CallStaticVoidMethod, 'java.lang.Runtime', 'exec', '(A)V', {'ls'})
    )");
    EXPECT_FALSE(Eval<bool>("return ok"));
    EXPECT_EQ(Eval<std::string>("return err"), "Error methodSignature: (Q)V");
    EXPECT_FALSE(Eval<bool>("return ok2"));
    // Only the exception name is looked for, so the rest of the message may vary.
    EXPECT_NE(Eval<std::string>("return err2").find("ClassNotFoundException"), std::string::npos);
}

}  // namespace
