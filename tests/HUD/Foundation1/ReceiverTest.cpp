/*
 * Tests the path of a shell message into a script function. The receiving manager parses JSON
 * holding a function name and a data value, turns the value into text, and passes both to the
 * binding of the component in its tab field. A factory supplies that binding, here a fake that
 * records calls into the fixture. Bad messages and script errors end as log entries and never
 * reach the sender.
 */
#include <gtest/gtest.h>

#include "HUD/Common/LuaCallJava/JavaReceiveMgr.h"
#include "HUD/Common/LuaCallJava/ObjectCReceiveMgr.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/shell/MessageRouter.h"
#include "support/EngineFixture.h"

using namespace Tarvik;
using Engine::LogCapture;
using Engine::LogType;

namespace {

// Stands in for the script host: records bindings and calls; functions in `missing` are skipped.
struct FakeScripts {
    std::vector<std::string> classes;
    std::vector<std::pair<std::string, std::string>> calls;
    // Name of the function whose call throws, the way a failing script would.
    std::string throwing;
};

// Writes into a FakeScripts owned by the fixture, since the binding itself is handed over to the
// component. That object must therefore outlive the binding.
class FakeBinding : public IReceiveLuaBinding {
public:
    explicit FakeBinding(FakeScripts& s) : mS(s) {}
    void AddLuaClass(const std::string& name) override { mS.classes.push_back(name); }
    void CallLuaFun(const std::string& fun, const std::string& arg) override {
        if (fun == mS.throwing) throw std::runtime_error("Login.lua:3: attempt to index a nil value");
        mS.calls.emplace_back(fun, arg);
    }

private:
    FakeScripts& mS;
};

class ReceiverTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Set before the manager is added, so that whenever the component asks for its binding it
        // gets the fake.
        ReceiveLuaBehaviour::SetBindingFactory([this](ReceiveLuaBehaviour&) { return std::make_unique<FakeBinding>(scripts); });
        mgr = Engine::GameObject::Create("JavaReceiveMgr")->AddComponent<JavaReceiveMgr>();
        mgr->AddLuaClass("ShellReceiver");
    }
    void TearDown() override {
        // The factory captures this fixture; left in place it would point to a destroyed object in
        // the next test.
        ReceiveLuaBehaviour::SetBindingFactory(nullptr);
        EngineFixture::TearDown();
    }
    FakeScripts scripts;
    JavaReceiveMgr* mgr = nullptr;
};

TEST_F(ReceiverTest, WakeAddsTheReceivingComponent) {
    ASSERT_TRUE(mgr->tab);
    EXPECT_EQ(mgr->tab->gameObject(), mgr->gameObject());
    EXPECT_EQ(scripts.classes, std::vector<std::string>{"ShellReceiver"});
    EXPECT_EQ(JavaReceiveMgr::Get(), mgr);
}

// A raw message and the text the script function should receive for it.
struct DataCase {
    std::string message;
    std::string arg;
};

// The base fixture is already a gtest Test, so the parameter comes in through WithParamInterface.
class DataText : public ReceiverTest, public ::testing::WithParamInterface<DataCase> {};

TEST_P(DataText, PassedAsText) {
    mgr->ReceiveJava(GetParam().message);
    ASSERT_EQ(scripts.calls.size(), 1u) << GetParam().message;
    EXPECT_EQ(scripts.calls[0].first, "OnPay");
    EXPECT_EQ(scripts.calls[0].second, GetParam().arg);
}

// Strings arrive without quotes and with escapes resolved, numbers and booleans as their JSON
// text, and null as empty text. Objects and arrays arrive as JSON indented by two spaces with the
// key order kept, so "b" stays ahead of "a".
INSTANTIATE_TEST_SUITE_P(
    Values, DataText,
    ::testing::Values(DataCase{R"({"returnFunStr":"OnPay","data":"ok \"1\""})", "ok \"1\""},
                      DataCase{R"({"returnFunStr":"OnPay","data":5})", "5"},
                      DataCase{R"({"returnFunStr":"OnPay","data":1.5})", "1.5"},
                      DataCase{R"({"returnFunStr":"OnPay","data":true})", "true"},
                      DataCase{R"({"returnFunStr":"OnPay","data":null})", ""},
                      DataCase{R"({"returnFunStr":"OnPay","data":{"b":1,"a":[2]}})",
                               "{\n  \"b\": 1,\n  \"a\": [\n    2\n  ]\n}"}));

TEST_F(ReceiverTest, EmptyFunctionNameCallsNothing) {
    LogCapture log;
    // An empty name is not treated as an error of the kind below: one message is logged and the
    // binding is not called.
    mgr->ReceiveJava(R"({"returnFunStr":"","data":1})");
    EXPECT_TRUE(scripts.calls.empty());
    EXPECT_EQ(log.Messages().size(), 1u);
}

TEST_F(ReceiverTest, FailuresAreLoggedAndSwallowed) {
    scripts.throwing = "Broken";
    // In turn: no data, not JSON, an array instead of an object, no function name, a name that is
    // not a string, and a script function that throws. The expected log text is matched exactly as
    // it is emitted.
    for (const char* bad : {R"({"returnFunStr":"OnPay"})", "not json", "[1]", R"({"data":1})", R"({"returnFunStr":3,"data":1})",
                            R"({"returnFunStr":"Broken","data":1})"}) {
        LogCapture log;
        mgr->ReceiveJava(bad);
        EXPECT_TRUE(log.Contains("message Eroor", LogType::Error)) << bad;
    }
    LogCapture log;
    mgr->ReceiveJava(R"({"returnFunStr":"Broken","data":1})");
    EXPECT_TRUE(log.Contains("message Eroor", LogType::Error));
    // The script's own message has to be in the log as well, or the cause of the failure would be
    // lost.
    EXPECT_TRUE(log.Contains("attempt to index a nil value", LogType::Error));
    EXPECT_TRUE(scripts.calls.empty());
    // A failure leaves the manager usable for the next message.
    mgr->ReceiveJava(R"({"returnFunStr":"OnPay","data":"still works"})");
    EXPECT_EQ(scripts.calls.size(), 1u);
}

TEST_F(ReceiverTest, ShellCallsByObjectName) {
    // The shell knows only names: the router finds the object by the first and the method by the
    // second, so renaming either breaks delivery.
    EXPECT_TRUE(Engine::Shell::MessageRouter::SendMessage("JavaReceiveMgr", "ReceiveJava", R"({"returnFunStr":"F","data":"x"})"));
    EXPECT_EQ(scripts.calls, (std::vector<std::pair<std::string, std::string>>{{"F", "x"}}));
}

TEST_F(ReceiverTest, WithoutBindingTheComponentsOwnScriptInstanceIsUsed) {
    // Clearing the factory before creating the second manager leaves its component without the
    // fake binding.
    ReceiveLuaBehaviour::SetBindingFactory(nullptr);
    auto* bare = Engine::GameObject::Create("Bare")->AddComponent<JavaReceiveMgr>();
    LogCapture log;
    // Unbound: a message reaches no script and is not an error.
    bare->ReceiveJava(R"({"returnFunStr":"F","data":"x"})");
    EXPECT_EQ(log.Count(LogType::Error), 0u);
    EXPECT_EQ(scripts.calls.size(), 0u);
    EXPECT_FALSE(bare->tab->IsInitiated());
}

// The iOS manager differs in object name and method name; the JSON format and the text conversion
// are the same. It also logs the call.
TEST_F(ReceiverTest, IOSReceiverRoutesTheSame) {
    auto* ios = Engine::GameObject::Create("ObjectCReceiveMgr")->AddComponent<ObjectCReceiveMgr>();
    ASSERT_TRUE(ios->tab);
    LogCapture log;
    EXPECT_TRUE(Engine::Shell::MessageRouter::SendMessage("ObjectCReceiveMgr", "ReceiveObjectC", R"({"returnFunStr":"G","data":[1]})"));
    EXPECT_EQ(scripts.calls, (std::vector<std::pair<std::string, std::string>>{{"G", "[\n  1\n]"}}));
    EXPECT_TRUE(log.Contains("ObjectC call Lua", LogType::Log));
    EXPECT_EQ(ObjectCReceiveMgr::Get(), ios);
}

}  // namespace
