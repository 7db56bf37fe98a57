/*
 * Feeds JSON messages to the bridge component as a web page would and checks which query
 * parameters it keeps. For the type "url" the text after the last question mark is split into
 * pairs that GetUrlParam reads back. Messages arrive by a direct JsCallApp call or through
 * MessageRouter, which finds the object by its name.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "BaseFrame/Common/WebGLBridge.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/shell/MessageRouter.h"
#include "support/EngineFixture.h"

using namespace Tarvik;
using Engine::LogCapture;

namespace {

class WebGLBridgeTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        bridge = Engine::GameObject::Create("WebGLBridge")->AddComponent<WebGLBridge>();
    }
    void Url(const std::string& url) { bridge->JsCallApp(nlohmann::json({{"MsgType", "url"}, {"Msg", url}}).dump()); }
    WebGLBridge* bridge = nullptr;
};

TEST_F(WebGLBridgeTest, KeepsQueryParameters) {
    LogCapture log;
    // Five pieces are counted, though only four keys exist: the later a=3 replaces a=1, x has no
    // value and reads as empty, and c=1=2 keeps just the text between its two equals signs.
    Url("https://host/game/index.html?a=1&b=2&a=3&x&c=1=2");
    EXPECT_EQ(bridge->GetUrlParam("a"), "3");
    EXPECT_EQ(bridge->GetUrlParam("b"), "2");
    EXPECT_EQ(bridge->GetUrlParam("c"), "1");
    EXPECT_EQ(bridge->GetUrlParam("x"), "");
    EXPECT_EQ(bridge->GetUrlParam("never"), "");
    EXPECT_TRUE(log.Contains("webgl parse 5 url params from a=1&b=2&a=3&x&c=1=2"));
    EXPECT_TRUE(log.Contains("JsCallApp {"));
}

TEST_F(WebGLBridgeTest, LastQuestionMarkAndNoDecoding) {
    // The cut at the last '?' leaves k=%20v, and the escape stays as written.
    Url("a?b?k=%20v");
    EXPECT_EQ(bridge->GetUrlParam("k"), "%20v");
    Url("k=whole");  // no '?': the whole text
    EXPECT_EQ(bridge->GetUrlParam("k"), "whole");
}

TEST_F(WebGLBridgeTest, TrailingQuestionMarkStoresNothing) {
    LogCapture log;
    Url("https://host/?");
    EXPECT_TRUE(log.Contains("webgl parse  url error ps is null"));
    EXPECT_TRUE(bridge->_urlParams.empty());
}

TEST_F(WebGLBridgeTest, OtherTypesIgnoredAndBadMessagesFailWithoutChange) {
    Url("?a=1");
    bridge->JsCallApp(R"({"MsgType":"login","Msg":"?a=2"})");
    // Text that is not JSON, a missing Msg and a Msg that is not a string each throw before the
    // store is touched, so a=1 survives.
    EXPECT_THROW(bridge->JsCallApp("not json"), std::exception);
    EXPECT_THROW(bridge->JsCallApp(R"({"MsgType":"url"})"), std::invalid_argument);
    EXPECT_THROW(bridge->JsCallApp(R"({"MsgType":"url","Msg":{"a":1}})"), std::invalid_argument);
    EXPECT_EQ(bridge->GetUrlParam("a"), "1");
    EXPECT_EQ(bridge->_urlParams.size(), 1u);
}

TEST_F(WebGLBridgeTest, PageCallsByObjectName) {
    EXPECT_TRUE(Engine::Shell::MessageRouter::SendMessage("WebGLBridge", "JsCallApp", R"({"MsgType":"url","Msg":"?t=9"})"));
    EXPECT_EQ(bridge->GetUrlParam("t"), "9");
    // Capturing starts after the good call, so the one exception counted belongs to the bad
    // message.
    LogCapture log;
    // A failing page call is logged by the message delivery; nothing changes.
    Engine::Shell::MessageRouter::SendMessage("WebGLBridge", "JsCallApp", "{bad");
    EXPECT_EQ(log.Count(Engine::LogType::Exception), 1u);
    EXPECT_EQ(bridge->GetUrlParam("t"), "9");
    EXPECT_EQ(WebGLBridge::Get(), bridge);
}

}  // namespace
