/*
 * Calls Lua tables through typed C++ interfaces and checks conversions in both directions. SetUp
 * defines the global tables, GetClass finds one by the interface's name without its leading I, and
 * a call on the result runs the script function. Bad values and script errors have to arrive as
 * LuaError, and the stack checks make sure a failed call leaves the Lua stack at its earlier
 * height.
 */
#include <gtest/gtest.h>

#include "HUD/TarvikMain/LuaAcs.h"
#include "HUD/TarvikMain/LuaObject.h"
#include "ScriptHostFixture.h"

using namespace Tarvik::Main::Lua;

namespace {

class TypedBridge : public ScriptHostFixture {
protected:
    void SetUp() override {
        ScriptHostFixture::SetUp();
        Host();
        // The stubs report how they were called: IsReplay counts its arguments, Log records the
        // Lua number subtype, and GetResVersion can return 42 only if it receives its own table.
        Run(R"(
CmdIOLayerGame = { IsReplay = function(...) replayArgs = select('#', ...) return replayValue end }
TimeUtil = { TimestampServerTime = function() return 1766707200.75 end }
Util = { Log = function(msg, level) logged = tostring(msg) .. '/' .. math.type(level) end,
         IsScreenHorizontal = function() return true end }
local app = { GetResVersion = function(self) return self.v end, v = 42 }
local launch = { GetPackageName = function(self) return 'Lobby' end }
Configs = { appConfig = app, launch = launch }
function Configs.Get() return Configs end
function Configs:GetClassName() return 'Configs' end
)");
    }
    // Stack height, compared before and after a throwing call to show that nothing was left
    // behind.
    int Top() { return lua_gettop(Lua().L()); }
};

TEST_F(TypedBridge, IsReplayTruthTableAndMissingFunction) {
    auto cmd = LuaAcs::GetClass<ICmdIOLayerGame>();
    ASSERT_TRUE(cmd);
    // Lua truth, not C++ truth: only nil and false count as false, so 0 and the string 'no' give
    // true.
    const std::pair<const char*, bool> cases[] = {{"nil", false}, {"false", false}, {"0", true}, {"'no'", true}};
    for (auto [value, expected] : cases) {
        Run(std::string("replayValue = ") + value);
        EXPECT_EQ(cmd->IsReplay(), expected) << value;
    }
    EXPECT_EQ(Eval<int>("return replayArgs"), 0);  // plain: no table argument
    int top = Top();
    // cmd was obtained before this change and still sees it, so the function is looked up at the
    // call.
    Run("CmdIOLayerGame.IsReplay = 5");
    try {
        cmd->IsReplay();
        ADD_FAILURE();
    } catch (const Engine::Lua::LuaError& e) {
        EXPECT_STREQ(e.what(), "no such function IsReplay");
    }
    EXPECT_EQ(Top(), top);
}

TEST_F(TypedBridge, ResultConversionsAndProperties) {
    auto configs = LuaAcs::GetClass<IConfigs>();
    ASSERT_TRUE(configs);
    auto same = configs->Get();
    ASSERT_TRUE(same);
    EXPECT_EQ(same->appConfig()->GetResVersion(), 42);  // method: the table is passed
    EXPECT_EQ(configs->launch()->GetPackageName(), "Lobby");
    EXPECT_EQ(configs->GetClassName(), "Configs");
    auto util = LuaAcs::GetClass<IUtil>();
    // The C++ int 3 has to arrive as a Lua integer, not as 3.0.
    util->Log(Lua().Eval<Engine::Lua::LuaRef>("return 'm'"), 3);
    EXPECT_EQ(Eval<std::string>("return logged"), "m/integer");
    EXPECT_TRUE(util->IsScreenHorizontal());
    // A float steps by 128 at this size, so 1766707200.75 becomes 1766707200 on both sides.
    EXPECT_FLOAT_EQ(LuaAcs::GetClass<ITimeUtil>()->TimestampServerTime(), 1766707200.75f);

    // Property write stores the converted value; none stays none; a number is no interface.
    configs->SetLaunch(nullptr);
    EXPECT_EQ(configs->launch(), nullptr);
    Run("Configs.launch = 7");
    int top = Top();
    EXPECT_THROW(configs->launch(), Engine::Lua::LuaError);
    EXPECT_EQ(Top(), top);
    Run("Configs.Get = function() return 3 end");
    EXPECT_THROW(configs->Get(), Engine::Lua::LuaError);
    EXPECT_EQ(Top(), top);
}

TEST_F(TypedBridge, GlobalNamesAndScriptErrors) {
    EXPECT_EQ(LuaAcs::ClassNameOf("ICmdIOLayerGame"), "CmdIOLayerGame");
    EXPECT_EQ(LuaAcs::ClassNameOf("Item", false), "Item");
    EXPECT_EQ(LuaAcs::ClassNameOf("IInput"), "Input");
    EXPECT_EQ(LuaAcs::GetClass<IPopUpMgr>(), nullptr);  // no global PopUpMgr
    Run("function Util.IsScreenHorizontal() error('script broke') end");
    try {
        LuaAcs::GetClass<IUtil>()->IsScreenHorizontal();
        ADD_FAILURE();
    } catch (const Engine::Lua::LuaError& e) {
        // Lua puts the script position before the message, so only a part is matched.
        EXPECT_NE(std::string(e.what()).find("script broke"), std::string::npos);
    }
}

TEST_F(TypedBridge, HostSingletonNamesAndSlot) {
    auto* a = Engine::GameObject::Create("a")->AddComponent<LuaSingleton>();
    EXPECT_EQ(a->GetClassName(), "LuaBehaviour");
    EXPECT_EQ(a->GetBaseName(), "LuaBehaviour");
    LuaObject plain;
    EXPECT_EQ(plain.GetClassName(), "Object");
    // The newest component takes the slot, and Get called on the older one returns it too.
    auto* b = Engine::GameObject::Create("b")->AddComponent<LuaSingleton>();
    EXPECT_EQ(LuaSingleton::Inst.get(), b);
    EXPECT_EQ(a->Get(nullptr).get(), static_cast<ILuaSingleton*>(b));
    Engine::Object::DestroyImmediate(a->gameObject());  // not the stored one: the slot keeps b
    EXPECT_EQ(LuaSingleton::Inst.get(), b);
    Engine::Object::DestroyImmediate(b->gameObject());
    EXPECT_EQ(LuaSingleton::Inst.get(), nullptr);
}

}  // namespace
