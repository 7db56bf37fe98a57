/*
 * Tests the components that tie a game object to an instance of a Lua class. The class is chosen
 * by the name of the script asset; on Awake the component creates the instance, hands it
 * gameObject, this and the named parameters, and from then on forwards engine callbacks to methods
 * of the same name. Because binding happens on Awake, tests that set code or parameters themselves
 * create the object inactive, configure it and then activate it. Most checks read Lua globals that
 * the test scripts write, and the last part covers the time limit on script calls.
 */
#include <gtest/gtest.h>

#include "ScriptHostFixture.h"
#include "BaseFrame/Common/AppSettings.h"
#include "platform/core/Debug.h"
#include "platform/ui/EventSystem.h"

using namespace EasyLua;
using Engine::LogCapture;
using Engine::LogType;
using Tarvik::LuaBehaviour;
using Tarvik::LuaUpdateBehaviour;

namespace {

// A class that logs every hook it receives into the global `log`.
const char* kRecorder = R"(---@class Rec
Rec = {}
local hooks = {'Awake','Start','OnEnable','OnDisable','OnDestroy','Update','LateUpdate','OnGUI',
               'OnApplicationFocus','OnApplicationPause','OnApplicationQuit','OnToggleValueChanged',
               'OnScrollValueChanged','CloseBtn'}
for _, h in ipairs(hooks) do
  Rec[h] = function(self, a)
    local extra = ''
    if h == 'OnDestroy' then extra = ':' .. tostring(self.this.IsDestroy) end
    if a ~= nil then extra = extra .. ':' .. tostring(a) end
    log[#log + 1] = self.gameObject.name .. '.' .. h .. extra
  end
end
)";

class LuaBehaviourTest : public ScriptHostFixture {
protected:
    // The log table is created before any component can be bound, since the recorder's hooks
    // append to it. Loading the recorder registers Rec, so assets named Rec find it.
    void SetUp() override {
        ScriptHostFixture::SetUp();
        Run("log = {}");
        Load(kRecorder);
    }
    // Reads the log and empties it, so a check sees just the calls made since the previous one.
    std::string Log() {
        std::string s = Eval<std::string>("return table.concat(log, ' ')");
        Run("log = {}");
        return s;
    }
};

TEST_F(LuaBehaviourTest, HooksInEngineOrder) {
    auto* b = Bound<LuaUpdateBehaviour>("go", "Rec.lua.txt");
    EXPECT_EQ(*b->GetClassName(), "Rec");
    // Awake and OnEnable have run by the time Bound() returns; Start waits for the first frame.
    EXPECT_EQ(Log(), "go.Awake go.OnEnable");
    RunFrames(1);
    EXPECT_EQ(Log(), "go.Start go.Update go.LateUpdate go.OnGUI");
    Engine::Application::SetFocus(false);
    Engine::Application::SetPause(true);
    b->OnToggleValueChange(true);
    EXPECT_EQ(Log(), "go.OnApplicationFocus:false go.OnApplicationPause:true go.OnToggleValueChanged:true");
    Engine::Object::DestroyImmediate(b->gameObject());
    // OnDestroy sees IsDestroy already true, so a script can tell that the component itself is
    // going away.
    EXPECT_EQ(Log(), "go.OnDisable go.OnDestroy:true");
}

TEST_F(LuaBehaviourTest, UnboundComponentIsSilent) {
    struct Case { const char* asset; const char* text; };
    // Three ways to stay unbound: blank script text, a blank asset name, and a name for which no
    // class is registered.
    const Case cases[] = {{"Rec.lua.txt", "  \n"}, {" ", "x"}, {"Unknown.lua.txt", "x"}};
    for (const auto& c : cases) {
        Engine::GameObject* go = Engine::GameObject::Create("g");
        // Kept inactive so that Awake does not run before the asset is set.
        go->SetActive(false);
        auto* b = go->AddComponent<LuaUpdateBehaviour>();
        b->SetLuaCode(Asset(c.asset, c.text));
        LogCapture cap;
        go->SetActive(true);
        RunFrames(1);
        EXPECT_FALSE(b->IsInitiated()) << c.asset;
        // Using an unbound component logs an error and does not throw.
        b->PushFieldToLua("k", {});
        EXPECT_TRUE(cap.Contains("EasyLuaEnv not initiated", LogType::Error));
    }
    EXPECT_EQ(Log(), "");
}

TEST_F(LuaBehaviourTest, EachNameIsLookedUpOncePerInstance) {
    // Count every lookup that reaches the class through __index.
    Load("---@class Only\nOnly = {}\nfunction Only:OnEnable() calls = (calls or 0) + 1 end");
    // __index fires just for names that Only does not define, so OnEnable is not counted. The
    // counter goes in before the component is bound, or the first lookups would be missed.
    Run("lookups = {} local cls = Only setmetatable(cls, {__index = function(t, k) lookups[k] = (lookups[k] or 0) + 1 end})");
    auto* b = Bound<LuaUpdateBehaviour>("go", "Only.lua");
    RunFrames(3);
    // Three frames asked for Update three times, but the class was searched once, so a miss is
    // remembered as well as a hit.
    EXPECT_EQ(Eval<int>("return lookups.Update"), 1);
    EXPECT_EQ(Eval<int>("return lookups.Start"), 1);
    EXPECT_EQ(Eval<int>("return lookups.Awake"), 1);
    // Defined after the first miss: not seen by this instance.
    Run("function Only:Update() late = true end");
    RunFrames(2);
    EXPECT_TRUE(Eval<bool>("return late == nil"));
    b->ReLoadLua();  // a new instance sees it
    RunFrames(1);
    EXPECT_TRUE(Eval<bool>("return late == true"));
}

TEST_F(LuaBehaviourTest, ScriptErrorReachesCallerAndIsNotCached) {
    // The first call raises with n at 1 and the second passes with n at 2, so the method must
    // still be callable after its error.
    Load("---@class Bad\nBad = {}\nn = 0\nfunction Bad:Boom() n = n + 1 if n == 1 then error('first call fails') end end");
    auto* b = Bound("go", "Bad.lua.txt");
    try {
        b->CallLua("Boom");
        ADD_FAILURE() << "no exception";
    } catch (const Engine::Lua::LuaError& e) {
        EXPECT_NE(std::string(e.what()).find("first call fails"), std::string::npos);
    }
    // An error inside a script method does not unbind the component.
    EXPECT_TRUE(b->IsInitiated());
    b->CallLua("Boom");
    EXPECT_EQ(Eval<int>("return n"), 2);
}

TEST_F(LuaBehaviourTest, CallLuaSpreadsArgumentsAfterSelf) {
    Load("---@class Args\nArgs = {}\nfunction Args:F(a, b) got = tostring(self == inst) .. math.type(a) .. b end\n"
         "function Args:Awake() inst = self end");
    auto* b = Bound("go", "Args.lua.txt");
    b->CallLua("F", 1, std::string("text"));
    // "true" shows that self is the instance, "integer" that 1 stayed an integer, and "text" is
    // the second argument.
    EXPECT_EQ(Eval<std::string>("return got"), "trueintegertext");
    // The same call from the Lua side, through the component the script sees as this.
    Run("inst.this:CallLua('F', 2, 'lua')");
    EXPECT_EQ(Eval<std::string>("return got"), "trueintegerlua");
}

TEST_F(LuaBehaviourTest, OnButtonClickCallsTheSelectedObjectsName) {
    auto* b = Bound("panel", "Rec.lua.txt");
    // Discards the entries written while binding.
    Log();
    b->OnButtonClick();  // nothing selected
    Engine::GameObject* btn = Engine::GameObject::Create("CloseBtn");
    Engine::EventSystem::current().SetSelectedGameObject(btn);
    b->OnButtonClick();
    // There is one entry for two clicks: without a selected object the first click does nothing,
    // and the second calls the method named after the selected object.
    EXPECT_EQ(Log(), "panel.CloseBtn");
    // The event system is reached through a global accessor, so the selection is cleared before
    // the test ends.
    Engine::EventSystem::current().SetSelectedGameObject(nullptr);
}

TEST_F(LuaBehaviourTest, AttachAddAndReloadSequences) {
    auto* b = Bound("go", "Rec.lua.txt");
    Log();
    Load("---@class Other\nOther = {}\nfunction Other:Awake() log[#log+1] = 'Other.Awake' end\n"
         "function Other:OnDestroy() log[#log+1] = 'Other.OnDestroy' end");
    b->AttachLuaClass("Other");
    // The old instance gets OnDestroy before the new one gets Awake. IsDestroy is false because
    // the component lives on and just the script changes.
    EXPECT_EQ(Log(), "go.OnDestroy:false Other.Awake");
    b->AddLuaScript("---@class Third\nThird = {}\nfunction Third:Awake() log[#log+1] = 'Third.Awake' end");
    // Unlike AttachLuaClass, AddLuaScript ends the old instance but does not call Awake on the new
    // one.
    EXPECT_EQ(Log(), "Other.OnDestroy");
    EXPECT_EQ(*b->GetClassName(), "Third");
    b->ReLoadLua();  // no OnDestroy for the old, no Awake for the new; back to the asset's class
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(*b->GetClassName(), "Rec");
}

TEST_F(LuaBehaviourTest, DestroyEnvUnbindsEvenWhenOnDestroyRaises) {
    Load("---@class Throws\nThrows = {}\nfunction Throws:OnDestroy() error('bad destroy') end");
    auto* b = Bound("go", "Throws.lua");
    EXPECT_THROW(b->DestroyEnv(), Engine::Lua::LuaError);
    // The exception reaches the caller, yet the instance is gone, so a failing OnDestroy cannot
    // leave the component half bound.
    EXPECT_FALSE(b->IsInitiated());
}

// Named values: kind -> what the script reads under the name.
TEST_F(LuaBehaviourTest, NamedValuesTable) {
    Load("---@class Vals\nVals = {}\nfunction Vals:Awake() inst = self end");
    Engine::GameObject* target = Engine::GameObject::Create("target");
    // The name is assigned after the setter has run, so whatever the setter does to the parameter,
    // the name stays.
    auto make = [](const char* name, auto setter) {
        EasyLuaParam p;
        setter(p);
        p.name = name;
        return p;
    };
    std::vector<EasyLuaParam> ps;
    ps.push_back(make("i", [](EasyLuaParam& p) { p.Int(7); }));
    ps.push_back(make("f", [](EasyLuaParam& p) { p.Float(1.5f); }));
    ps.push_back(make("b", [](EasyLuaParam& p) { p.Bool(false); }));
    ps.push_back(make("s", [](EasyLuaParam& p) { p.String("txt"); }));
    ps.push_back(make("e", [](EasyLuaParam& p) { p.EnumVal(3); }));
    ps.push_back(make("o", [&](EasyLuaParam& p) { p.EngineObject(target); }));
    // Array elements carry no names; the script reads them by position.
    ps.push_back(make("arr", [](EasyLuaParam& p) {
        EasyLuaParam a, b;
        a.Int(1);
        b.String("two");
        p.Array({a, b});
    }));
    // These rows write the raw fields directly: a boolVal of -1 reads as false, while a parameter
    // with nothing set reads as nil.
    ps.push_back(make("none_false", [](EasyLuaParam& p) { p.boolVal = -1; }));
    ps.push_back(make("none_unset", [](EasyLuaParam&) {}));
    // Two values are set at once, and the integer is the one that gets through.
    ps.push_back(make("none_int", [](EasyLuaParam& p) { p.intVal = 9; p.stringVal = "later"; }));
    // A parameter may replace a built-in name: the script then reads this string where it would
    // normally find the component.
    ps.push_back(make("this", [](EasyLuaParam& p) { p.String("overridden"); }));
    ps.push_back(make("empty_arr", [](EasyLuaParam& p) { p.Array({}); }));

    Engine::GameObject* go = Engine::GameObject::Create("go");
    go->SetActive(false);
    auto* b = go->AddComponent<LuaBehaviour>();
    // The class is already registered and is found by the asset's name, so the text merely has to
    // be non-blank.
    b->SetLuaCode(Asset("Vals.lua.txt", "x"));
    b->SetLuaParams(ps);
    // Activation triggers Awake, which stores the instance in inst for the checks below.
    go->SetActive(true);

    // Arrays are indexed from 0: Count 2, then 1, then "two" make "21two". An empty array arrives
    // as nil.
    const std::pair<const char*, const char*> expect[] = {
        {"math.type(inst.i) .. inst.i", "integer7"},
        {"math.type(inst.f) .. inst.f", "float1.5"},
        {"tostring(inst.b)", "false"},
        {"inst.s", "txt"},
        {"math.type(inst.e) .. inst.e", "integer3"},
        {"inst.o.name", "target"},
        {"inst.arr.Count .. inst.arr[0] .. inst.arr[1]", "21two"},
        {"tostring(inst.none_false)", "false"},
        {"tostring(inst.none_unset)", "nil"},
        {"tostring(inst.none_int)", "9"},
        {"inst.this", "overridden"},
        {"tostring(inst.empty_arr)", "nil"},
        {"inst.gameObject.name", "go"},
    };
    // Each expression is evaluated as a string, hence the tostring around values that may be nil
    // or boolean.
    for (auto [expr, value] : expect) EXPECT_EQ(Eval<std::string>(std::string("return ") + expr), value) << expr;

    LogCapture cap;
    b->Env()->PushParam(nullptr);
    EXPECT_TRUE(cap.Contains("error: try push null parameter to lua", LogType::Error));
}

TEST_F(LuaBehaviourTest, EngineObjectValueBindsThePeerEarlyAndItStillGetsOneAwake) {
    Load("---@class Peer\nPeer = {}\nfunction Peer:Awake() awakes = (awakes or 0) + 1 end");
    Load("---@class User\nUser = {}\nfunction User:Awake() peerTable = self.peer end");
    // The last argument leaves the peer inactive, so its own Awake has not bound it yet.
    auto* peer = Bound("peer", "Peer.lua.txt", false);
    Engine::GameObject* go = Engine::GameObject::Create("user");
    go->SetActive(false);
    auto* user = go->AddComponent<LuaBehaviour>();
    user->SetLuaCode(Asset("User.lua.txt", "x"));
    EasyLuaParam p;
    // Passing a script component as a value gives the receiving script that component's Lua
    // instance, which forces the peer to be bound now.
    p.EngineObject(peer);
    p.name = "peer";
    user->SetLuaParams({p});
    go->SetActive(true);
    EXPECT_TRUE(peer->IsInitiated());  // bound before it woke
    // Binding early does not run the peer's Awake hook; that waits for its activation.
    EXPECT_TRUE(Eval<bool>("return awakes == nil and peerTable ~= nil"));
    // Keeps the early instance, to compare with the one held after activation.
    auto peerTable = *peer->GetLuaInstance();
    peer->gameObject()->SetActive(true);
    EXPECT_EQ(Eval<int>("return awakes"), 1);
    EXPECT_TRUE(peer->GetLuaInstance()->operator==(peerTable));  // not bound again
}

}  // namespace

namespace {

// A host whose scripts may run 50 ms per call (the application setting).
class ScriptDeadlineTest : public ScriptHostFixture {
protected:
    void SetUp() override {
        ScriptHostFixture::SetUp();
        // The setting is text in seconds, so "0.05" becomes the 50 ms that the test reads back.
        Tarvik::AppSettings::SetValue(std::string(EasyLuaGlobal::kTimeLimitKey), std::string("0.05"));
    }
    // The reset comes after the host is torn down and keeps the short limit from reaching other
    // tests.
    void TearDown() override {
        ScriptHostFixture::TearDown();
        Tarvik::AppSettings::Reset();
    }
};

TEST_F(ScriptDeadlineTest, AnEndlessUpdateTimesOutIsLoggedAndTheFramesGoOn) {
    EXPECT_EQ(Lua().timeLimit(), std::chrono::milliseconds(50));
    // The counter is raised before the loop is entered, so the frame that times out is counted
    // too.
    Load("---@class Spin\nSpin = {}\nfunction Spin:Update() spins = (spins or 0) + 1 if spins == 2 then while true do end end end");
    Load("---@class Tick\nTick = {}\nfunction Tick:Update() ticks = (ticks or 0) + 1 end");
    Bound<LuaUpdateBehaviour>("spin", "Spin.lua");
    Bound<LuaUpdateBehaviour>("tick", "Tick.lua");
    LogCapture cap;
    RunFrames(4);
    EXPECT_TRUE(cap.Contains("script timed out")) << cap.Dump();
    // The call is cut off in frame 2, but the component stays bound and still receives frames 3
    // and 4.
    EXPECT_EQ(Eval<int>("return spins"), 4);
    // The other component misses no frame, so a timeout in one script does not stop the rest.
    EXPECT_EQ(Eval<int>("return ticks"), 4);
}

}  // namespace
