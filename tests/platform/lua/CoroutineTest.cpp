// The script coroutine runner against each kind of yielded value, on the manual clock.
#include "LuaFixture.h"

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

using namespace Engine;
using namespace Engine::Lua;

namespace LuaTests {
namespace {

// Steps script coroutines frame by frame and checks when each kind of yielded value lets them
// continue. Scripts append to a global log through mark, and a test compares the joined log after
// each RunFrames. A coroutine runs up to its first yield inside Run itself, so later log entries
// need frames to pass. The published lambdas share the fixture's flag and counter with the
// scripts, which lets C++ end a wait or see a host routine finish. The last two tests use the
// plain LuaFixture and keep their own log or output string, for tasks and for calls back into Lua.
class Flag : public Waitable {
public:
    bool keepWaiting() const override { return mWaiting; }
    bool mWaiting = true;
};

// keepWaiting stays true for good, so a wait on this component can end only for some other reason,
// here the destruction of its game object.
class WaitComponent : public MonoBehaviour, public Waitable {
public:
    bool keepWaiting() const override { return true; }
};

// The counter is written after the last awaited frame, so the pointer must stay valid until the
// routine ends.
Routine WaitFrames(int n, int* done) {
    for (int i = 0; i < n; ++i) co_await NextFrame{};
    ++*done;
}

class CoroutineTest : public LuaFixture {
protected:
    // The lambdas capture this, which holds because TearDown resets the Lua state before the
    // fixture's members are destroyed.
    void SetUp() override {
        LuaFixture::SetUp();
        Publish(*lua, "Frame", [this] { return world->time().frameCount; });
        Publish(*lua, "Time", [this] { return world->time().time; });
        Class<Flag>(*lua, "Tests.Flag");
        Class<WaitComponent>(*lua, "Tests.WaitComponent").Base<MonoBehaviour>();
        // Handing out the member's address means the script waits on the same object whose
        // mWaiting the test flips.
        Publish(*lua, "TheFlag", [this] { return &mFlag; });
        Publish(*lua, "HostRoutine", [this](int frames) { return WaitFrames(frames, &mRoutinesDone); });
        Run("log = {} function mark(v) log[#log + 1] = v end");
    }
    // An empty log joins to an empty string, which the tests use to show that nothing has resumed
    // yet.
    std::string Log() { return Eval<std::string>("return table.concat(log, ',')"); }

    Flag mFlag;
    int mRoutinesDone = 0;
};

TEST_F(CoroutineTest, NilResumesNextFrame) {
    Run("Host.StartCoroutine(function(a, b) mark(a .. b) mark(Host.Frame()) coroutine.yield() mark(Host.Frame()) coroutine.yield(nil) mark('end') end, 'x', 1)");
    // Reading the frame count after Run gives the number the script saw, because the clock moves
    // only when frames are run.
    const long long f0 = world->time().frameCount;
    EXPECT_EQ(Log(), "x1," + std::to_string(f0));  // runs at once up to the first yield
    RunFrames(1);
    EXPECT_EQ(Log(), "x1," + std::to_string(f0) + "," + std::to_string(f0 + 1));
    RunFrames(1);
    EXPECT_EQ(Log(), "x1," + std::to_string(f0) + "," + std::to_string(f0 + 1) + ",end");
}

TEST_F(CoroutineTest, NumberWaitsScaledSeconds) {
    world->time().timeScale = 2.0;
    Run("Host.StartCoroutine(function() local t = Host.Time() coroutine.yield(1.0) mark(tostring(Host.Time() - t >= 1.0)) end)");
    RunFrames(4, 0.1);  // 0.8 s scaled
    EXPECT_EQ(Log(), "");
    // The fifth frame lands at about 1.0 s, where rounding could decide either way; the sixth puts
    // the total clearly past it.
    RunFrames(2, 0.1);  // 1.2 s scaled
    EXPECT_EQ(Log(), "true");
}

TEST_F(CoroutineTest, HostWaitableUntilKeepWaitingIsFalse) {
    Run("Host.StartCoroutine(function() coroutine.yield(Host.TheFlag()) mark('go') end)");
    RunFrames(5);
    EXPECT_EQ(Log(), "");
    mFlag.mWaiting = false;
    RunFrames(1);
    EXPECT_EQ(Log(), "go");
}

// The method returns true for n = 1 and 2 and false for n = 3, so finishing on the third frame
// with method3 shows one poll per frame and none at the yield itself. The plain field is read
// again on later frames, so changing it from outside ends that wait.
TEST_F(CoroutineTest, LuaTablesWithKeepWaitingFieldOrMethod) {
    Run(R"(
        field = {keepWaiting = true}
        method = {n = 0, keepWaiting = function(self) self.n = self.n + 1 return self.n < 3 end}
        Host.StartCoroutine(function() coroutine.yield(field) mark('field') end)
        Host.StartCoroutine(function() coroutine.yield(method) mark('method' .. method.n) end)
    )");
    RunFrames(2);
    EXPECT_EQ(Log(), "");
    RunFrames(1);
    EXPECT_EQ(Log(), "method3");
    Run("field.keepWaiting = false");
    RunFrames(1);
    EXPECT_EQ(Log(), "method3,field");
}

// The inner coroutine yields twice and ends on frame 2, and its waiter must continue in that same
// frame. The host routine is still pending then. Its end is awaited with a limit instead of an
// exact frame, and the log check in between shows that the script resumes only after the routine
// has finished.
TEST_F(CoroutineTest, HostRoutineAndCoroutineHandlesUntilTheyEnd) {
    Run(R"(
        Host.StartCoroutine(function() coroutine.yield(Host.HostRoutine(3)) mark('routine') end)
        local inner = Host.StartCoroutine(function() coroutine.yield() coroutine.yield() end)
        Host.StartCoroutine(function() coroutine.yield(inner) mark('inner done ' .. tostring(inner.IsDone)) end)
    )");
    RunFrames(1);
    EXPECT_EQ(Log(), "");
    RunFrames(1);
    EXPECT_EQ(Log(), "inner done true");
    EXPECT_EQ(mRoutinesDone, 0);
    EXPECT_TRUE(RunUntil([&] { return mRoutinesDone == 1; }, 5));
    EXPECT_EQ(Log(), "inner done true");
    EXPECT_TRUE(RunUntil([&] { return Log() == "inner done true,routine"; }, 3));
}

TEST_F(CoroutineTest, ErrorsAreLoggedAndEndOnlyThatCoroutine) {
    LogCapture capture;
    Run(R"(
        Host.StartCoroutine(function() coroutine.yield() error('script broke') end)
        Host.StartCoroutine(function() coroutine.yield() coroutine.yield() mark('other') end)
        Host.StartCoroutine(function() coroutine.yield({keepWaiting = function() error('poll broke', 0) end}) mark('never') end)
    )");
    RunFrames(3);
    EXPECT_EQ(Log(), "other");
    EXPECT_TRUE(capture.Contains("[string \"test\"]:2: script broke", LogType::Error)) << capture.Dump();
    EXPECT_TRUE(capture.Contains("stack traceback:", LogType::Error));
    EXPECT_TRUE(capture.Contains("poll broke", LogType::Error)) << capture.Dump();
    // Failed coroutines must leave the active list just as finished ones do.
    EXPECT_EQ(world->Routines().ActiveCount(), 0u);
}

// The first two loops belong to the object and its component and must stop with them. The third
// has no such owner and merely waits on the component, so it has to carry on instead.
TEST_F(CoroutineTest, CoroutinesOfADestroyedOwnerStop) {
    GameObject* go = GameObject::Create("Owner");
    auto* comp = go->AddComponent<WaitComponent>();
    lua->SetGlobal("owner", go);
    lua->SetGlobal("comp", comp);
    Run(R"(
        Host.StartCoroutineOn(owner, function() while true do coroutine.yield() mark('a') end end)
        comp:StartCoroutine(function() while true do coroutine.yield() mark('b') end end)
        Host.StartCoroutine(function() coroutine.yield(comp) mark('wait ended') end)
    )");
    RunFrames(1);
    EXPECT_EQ(Log(), "a,b");
    Object::DestroyImmediate(go);
    RunFrames(3);
    EXPECT_EQ(Log(), "a,b,wait ended");  // a destroyed waitable ends the wait
    EXPECT_EQ(world->Routines().ActiveCount(), 0u);
    // The Lua global still refers to the destroyed object, and using it as an owner must raise an
    // error.
    EXPECT_NE(ErrorOf("Host.StartCoroutineOn(owner, function() end)").find("owner is null or destroyed"), std::string::npos);
}

// The two frames after StopCoroutine add no further x. The C++ start passes no owner and hands
// 'cpp' over as the argument v; its 0.25 s wait takes about five frames of 0.05 s, well inside the
// twenty that are run.
TEST_F(CoroutineTest, StopAndStartFromCpp) {
    Run("c = Host.StartCoroutine(function() while true do coroutine.yield() mark('x') end end)");
    RunFrames(2);
    Run("Host.StopCoroutine(c)");
    RunFrames(2);
    EXPECT_EQ(Log(), "x,x");
    auto fn = lua->Eval<LuaFunction>("return function(v) coroutine.yield(0.25) mark(v) end");
    VarArgs args;
    args.values.push_back(lua->Eval<LuaRef>("return 'cpp'"));
    Coroutine c = StartScriptCoroutine(*lua, nullptr, fn, args);
    EXPECT_TRUE(c.IsRunning());
    RunFrames(20, 0.05);
    EXPECT_TRUE(c.IsDone());
    EXPECT_EQ(Log(), "x,x,cpp");
}

}  // namespace
}  // namespace LuaTests

namespace LuaTests {
namespace {

// Frames alone do not end the wait; completing the task does, whether with a value or an
// exception. Error then holds the exception's text, and reading Result of the failed task raises
// that same text, which pcall catches.
TEST_F(LuaFixture, HostTasksAreWaitableWithResultAndError) {
    TaskCompletionSource<int> ok;
    TaskCompletionSource<std::string> bad;
    Publish(*lua, "Ok", [&ok] { return ok.task(); });
    Publish(*lua, "Bad", [&bad] { return bad.task(); });
    Run(R"(
        log = {}
        Host.StartCoroutine(function()
            local t = Host.Ok()
            log[#log + 1] = tostring(t.IsCompleted)
            coroutine.yield(t)
            log[#log + 1] = t.Result
            local b = Host.Bad()
            coroutine.yield(b)
            log[#log + 1] = b.Error
            local okCall, e = pcall(function() return b.Result end)
            log[#log + 1] = e
        end)
    )");
    RunFrames(2);
    EXPECT_EQ(Eval<std::string>("return table.concat(log, ',')"), "false");
    ok.TrySetResult(5);
    RunFrames(1);
    EXPECT_EQ(Eval<std::string>("return table.concat(log, ',')"), "false,5");
    // A failure resumes the coroutine normally instead of raising at the yield, so the script
    // reaches its read of Error.
    bad.TrySetException(std::make_exception_ptr(std::runtime_error("load failed")));
    RunFrames(1);
    EXPECT_EQ(Eval<std::string>("return table.concat(log, ',')"), "false,5,load failed,load failed");
}

// Twice goes from a coroutine into C++ and back into Lua, giving 21 * 2 = 42 before any frame has
// run. The second half yields inside pcall, which must survive the suspension and still return
// true after the resume.
TEST_F(LuaFixture, CoroutinesCanCallBackIntoLuaAndYieldThroughPcall) {
    Publish(*lua, "Twice", [](const LuaFunction& f) { return f.Call<int>() * 2; });
    Run(R"(
        out = ''
        Host.StartCoroutine(function()
            out = out .. Host.Twice(function() return 21 end)
            local ok = pcall(function() coroutine.yield() out = out .. ':after' end)
            out = out .. ':' .. tostring(ok)
        end)
    )");
    EXPECT_EQ(lua->GetGlobal<std::string>("out"), "42");
    RunFrames(1);
    EXPECT_EQ(lua->GetGlobal<std::string>("out"), "42:after:true");
    EXPECT_EQ(Top(), 0);
}

}  // namespace
}  // namespace LuaTests
