/*
 * Checks the path from a shell message to a Lua method: the router finds the receiver by object
 * name, and the receiver reads the JSON and calls the method it names on the attached class
 * instance.
 */
#include <gtest/gtest.h>

#include "HUD/Common/LuaCallJava/JavaReceiveMgr.h"
#include "ScriptHostFixture.h"
#include "platform/shell/MessageRouter.h"

namespace {

class ShellReceiver : public ScriptHostFixture {};

TEST_F(ShellReceiver, ShellMessageReachesTheAttachedScriptClass) {
    Load("---@class Recv\nRecv = {}\nfunction Recv:Awake() awoken = true end\n"
         "function Recv:OnShell(data) got = data end\nfunction Recv:OnDestroy() gone = true end");
    Load("---@class Recv2\nRecv2 = {}\nfunction Recv2:OnShell(data) got2 = data end");
    // The object's name matters, since SendMessage addresses it by that name.
    auto* mgr = Engine::GameObject::Create("JavaReceiveMgr")->AddComponent<Tarvik::JavaReceiveMgr>();
    mgr->AddLuaClass("Recv");
    EXPECT_TRUE(Eval<bool>("return awoken == true"));
    Engine::Shell::MessageRouter::SendMessage("JavaReceiveMgr", "ReceiveJava",
                                              R"({"returnFunStr":"OnShell","data":"hello"})");
    EXPECT_EQ(Eval<std::string>("return got"), "hello");
    mgr->AddLuaClass("Recv2");  // the previous instance is destroyed first
    EXPECT_TRUE(Eval<bool>("return gone == true"));
    // The same method name now writes got2, which shows the new instance is the one addressed.
    Engine::Shell::MessageRouter::SendMessage("JavaReceiveMgr", "ReceiveJava",
                                              R"({"returnFunStr":"OnShell","data":"again"})");
    EXPECT_EQ(Eval<std::string>("return got2"), "again");
}

}  // namespace
