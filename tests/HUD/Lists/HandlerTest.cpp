/*
 * Checks that values sent by C++ components reach a Lua method with their type intact, and that
 * calls with no name or no living target pass silently. SetUp binds a Receiver script that keeps
 * the last value in globals and counts its calls. A test points a component at that script and a
 * method name, fires it and reads the globals back.
 */
#include <gtest/gtest.h>

#include "HUD/Common/UI/CallLuaHandler.h"
#include "ListsFixture.h"
#include "platform/core/Debug.h"

using Engine::LogCapture;

namespace {

// math.type tells integer from float but gives nil for anything that is not a number, and then
// type supplies the name.
const char* kReceiver = R"(---@class Receiver
Receiver = {}
function Receiver:OnValue(v) got = v gotType = math.type(v) or type(v) calls = calls + 1 end
function Receiver:OnScroll(p) pos = p calls = calls + 1 end
)";

class HandlerTest : public ListsFixture {
protected:
    void SetUp() override {
        ListsFixture::SetUp();
        Load(kReceiver);
        receiver = Bound("Receiver", "Receiver.lua.txt");
        // The script adds to calls, so it must be a number before the first callback.
        Run("calls = 0");
    }
    Tarvik::LuaBehaviour* receiver = nullptr;
};

TEST_F(HandlerTest, TypedEntriesArriveTyped) {
    auto* h = receiver->gameObject()->AddComponent<CallLuaHandler>();
    h->actor = receiver;
    h->luaCallbackName = "OnValue";
    struct Case {
        std::function<void()> call;
        const char* check;
    };
    // 0.5 has an exact binary form, so the comparison with == still holds once the float has
    // become a Lua number.
    const Case cases[] = {
        {[h] { h->CallParamBool(true); }, "return got == true and gotType == 'boolean'"},
        {[h] { h->CallParamInt(-7); }, "return got == -7 and gotType == 'integer'"},
        {[h] { h->CallParamFloat(0.5f); }, "return got == 0.5 and gotType == 'float'"},
        {[h] { h->CallParamString("你好"); }, "return got == '你好' and gotType == 'string'"},
    };
    for (const Case& c : cases) {
        c.call();
        EXPECT_TRUE(Eval<bool>(c.check)) << c.check;
    }
    // From a script: Call passes any value, SafeCallLua the array's values in order.
    Lua().SetGlobal("h", h);
    Lua().SetGlobal("r", receiver);
    Run("h:Call({k = 3}) t3 = got.k Host.CallLuaHandler.SafeCallLua(r, 'OnValue', {'x'})");
    EXPECT_EQ(Eval<int>("return t3"), 3);
    EXPECT_EQ(Eval<std::string>("return got"), "x");
    // Four typed calls, one Call and one SafeCallLua make six.
    EXPECT_EQ(Eval<int>("return calls"), 6);

    // The position of a scroll view arrives as a vector.
    auto* s = receiver->gameObject()->AddComponent<ScrollViewOnValueChanged>();
    s->luaScript = receiver;
    s->funcName = "OnScroll";
    s->OnValueChanged({0.25f, 1});
    EXPECT_FLOAT_EQ(Eval<float>("return pos.x"), 0.25f);
    EXPECT_FLOAT_EQ(Eval<float>("return pos.y"), 1);
}

TEST_F(HandlerTest, EmptyNamesAndDestroyedActorsDoNothing) {
    auto* h = receiver->gameObject()->AddComponent<CallLuaHandler>();
    h->actor = receiver;
    // The actor is set but no method name is, here and on the scroll component below, so the count
    // must stay at 0.
    h->CallParamBool(true);
    h->CallParamString("a");
    auto* s = receiver->gameObject()->AddComponent<ScrollViewOnValueChanged>();
    s->luaScript = receiver;
    s->OnValueChanged({1, 1});
    EXPECT_EQ(Eval<int>("return calls"), 0);

    auto* other = Bound("Other", "Receiver.lua.txt");
    // The components sit on an object of their own, so they survive when the actor they point to
    // is destroyed.
    auto* h2 = Engine::GameObject::Create("button")->AddComponent<CallLuaHandler>();
    h2->actor = other;
    h2->luaCallbackName = "OnValue";
    auto* s2 = h2->gameObject()->AddComponent<ScrollViewOnValueChanged>();
    s2->luaScript = other;
    s2->funcName = "OnScroll";
    Engine::Object::DestroyImmediate(other->gameObject());
    // Capturing starts after the destruction, so only messages from the three calls below would
    // count.
    LogCapture log;
    h2->CallParamInt(1);
    s2->OnValueChanged({1, 1});
    CallLuaHandler::SafeCallLua(nullptr, "OnValue", {});
    EXPECT_EQ(Eval<int>("return calls"), 0);
    EXPECT_TRUE(log.Messages().empty()) << log.Dump();
}

}  // namespace
