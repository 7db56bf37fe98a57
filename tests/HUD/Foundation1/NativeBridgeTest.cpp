/*
 * Checks how script values become typed Java arguments and how static Java calls report results
 * and failures. A signature such as "(AZ)Z" drives the conversion, one letter per argument, before
 * the call goes to the installed JavaRuntime. The fixture installs a recording runtime that knows
 * one class, so tests can inspect calls, return types and open handles. The final test runs with
 * no runtime installed.
 */
#include <gtest/gtest.h>

#include "HUD/Common/LuaCallJava/NativeBridge.h"

using namespace Tarvik;
namespace Android = Engine::Android;
using L = NativeBridge::LuaValue;
using J = Android::JavaValue;

namespace {

class NativeBridgeTest : public ::testing::Test {
protected:
    // The runtime is global state, so each test installs its own and TearDown removes it;
    // otherwise recorded calls and canned results would carry over.
    void SetUp() override {
        java = std::make_shared<Android::RecordingJavaRuntime>();
        java->AddClass("com.example.Tools");
        Android::JavaRuntime::Set(java);
    }
    void TearDown() override { Android::JavaRuntime::Set(nullptr); }
    std::shared_ptr<Android::RecordingJavaRuntime> java;
};

// The letters map in order to string, int8, UTF-16 unit, double, float, int32, int64, int16 and
// bool. The char comes from text: "é" is two UTF-8 bytes but the single unit 0xE9. The long is 1
// << 40, which a 32-bit step on the way would lose.
TEST_F(NativeBridgeTest, ConvertsEveryLetter) {
    auto args = NativeBridge::ConvertLuaArgs(
        "(ABCDFIJSZ)V", std::vector<L>{std::string("s"), 7LL, std::string("é"), 1.5, 2.5, 42LL, 1LL << 40, 300LL, true});
    ASSERT_EQ(args.size(), 9u);
    EXPECT_EQ(args[0], J(std::string("s")));
    EXPECT_EQ(args[1], J(int8_t{7}));
    EXPECT_EQ(args[2], J(char16_t{0xE9}));
    EXPECT_EQ(args[3], J(1.5));
    EXPECT_EQ(args[4], J(2.5f));
    EXPECT_EQ(args[5], J(int32_t{42}));
    EXPECT_EQ(args[6], J(int64_t{1} << 40));
    EXPECT_EQ(args[7], J(int16_t{300}));
    EXPECT_EQ(args[8], J(true));
    // With no argument list at all the result is empty, even though the signature names two. An
    // empty list given for "(I)V" is an error, as tested further down.
    EXPECT_TRUE(NativeBridge::ConvertLuaArgs("(AI)V", std::nullopt).empty());
    EXPECT_TRUE(NativeBridge::ConvertLuaArgs("()V", std::vector<L>{}).empty());
}

TEST_F(NativeBridgeTest, StringAndBooleanCall) {
    java->SetResult(J(true));
    EXPECT_TRUE(NativeBridge::CallStaticBooleanMethod("com.example.Tools", "check", "(AZ)Z",
                                                      std::vector<L>{std::string("name"), false}));
    ASSERT_EQ(java->Calls().size(), 1u);
    const auto& c = java->Calls()[0];
    EXPECT_EQ(c.method, "check");
    EXPECT_EQ(c.returnType, Android::JavaType::Boolean);
    EXPECT_EQ(c.args, (std::vector<J>{J(std::string("name")), J(false)}));
    // Handles opened for the call must be released by the time it returns.
    EXPECT_EQ(java->OpenHandles(), 0);
}

TEST_F(NativeBridgeTest, BadSignatureAndArguments) {
    try {
        // Q is not a known letter. The message quotes the whole signature.
        NativeBridge::CallStaticVoidMethod("com.example.Tools", "m", "(Q)V", std::vector<L>{1LL});
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Error methodSignature: (Q)V");
    }
    EXPECT_THROW(NativeBridge::ConvertLuaArgs("(Z)V", std::vector<L>{std::string("yes")}), std::invalid_argument);
    EXPECT_THROW(NativeBridge::ConvertLuaArgs("(I)V", std::vector<L>{}), std::invalid_argument);
    // The bad signature is rejected before anything reaches Java.
    EXPECT_TRUE(java->Calls().empty());
}

TEST_F(NativeBridgeTest, JavaFailuresReachTheCallerAfterRelease) {
    java->FailCalls("java.lang.IllegalStateException");
    EXPECT_THROW(NativeBridge::CallStaticIntMethod("com.example.Tools", "n", "()I", std::nullopt), Android::JavaException);
    // The handle count returns to zero on the throwing path too.
    EXPECT_EQ(java->OpenHandles(), 0);
    EXPECT_THROW(NativeBridge::CallStaticVoidMethod("com.other.Missing", "n", "()V", std::nullopt), Android::JavaException);
}

TEST(NativeBridgeOffDevice, EveryCallFailsCleanly) {
    // Cleared here because this test does not use the fixture and must not depend on what ran
    // before it. Without a runtime a call ends in JavaException.
    Android::JavaRuntime::Set(nullptr);
    EXPECT_THROW(NativeBridge::CallStaticStringMethod("java.lang.Runtime", "exec", "(A)A", std::vector<L>{std::string("rm")}),
                 Android::JavaException);
    EXPECT_THROW(NativeBridge::CSharpCallStaticCharMethod("a.B", "c", "", "x"), Android::JavaException);
}

}  // namespace
