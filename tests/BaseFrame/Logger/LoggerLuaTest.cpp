/*
 * Checks that Lua scripts can call a logger's methods and receive their results. The logger type
 * is published to a fresh state in SetUp; each test then stores its logger in a global and
 * evaluates short chunks against it.
 */
#include <memory>

#include "BaseFrame/GameStarter/DebugSceneReference/Logger/AsyncLogger.h"
#include "BaseFrame/GameStarter/DebugSceneReference/Logger/LoggerLua.h"
#include "BaseFrame/GameStarter/DebugSceneReference/Logger/SyncLogger.h"
#include "LoggerFixture.h"
#include "platform/lua/Lua.h"

namespace LoggerTest {
namespace {

class LoggerLuaTest : public LoggerFixture {
protected:
    void SetUp() override {
        LoggerFixture::SetUp();
        lua = std::make_unique<Engine::Lua::LuaState>();
        Tarvik::PublishLoggerToLua(*lua);
    }
    void TearDown() override {
        // The state goes before the world, because its global refers to an object living there.
        lua.reset();
        LoggerFixture::TearDown();
    }
    std::unique_ptr<Engine::Lua::LuaState> lua;
};

TEST_F(LoggerLuaTest, ScriptsReadTheLogInPieces) {
    auto* logger = AddLogger<Tarvik::SyncLogger>();
    logger->ForceWriteLog();
    lua->SetGlobal("logger", logger);
    // The stamp line is exactly 15 bytes, its line feed included.
    EXPECT_EQ(lua->Eval<std::string>("return logger:ReadLog(0, 15)", "test"), "2026-3-4-5-6-7\n");
    EXPECT_EQ(lua->Eval<std::string>("return logger:ReadLog(-1, 5)", "test"), "");
    EXPECT_EQ(lua->Eval<long long>("return logger:GetLogLength()", "test"), static_cast<long long>(ReadFile().size()));
    EXPECT_EQ(lua->Eval<std::string>("return logger:GetLogFilePath()", "test"), LogPath().string());
}

TEST_F(LoggerLuaTest, AsyncLoggerAnswersLikeTheBase) {
    auto* logger = AddLogger<Tarvik::AsyncLogger>();
    lua->SetGlobal("logger", logger);
    lua->DoString("logger:SetOverDateSeconds(60)", "test");
    // The asynchronous logger offers no reading: the missing text arrives as nil, not as an empty
    // string, and the length is 0.
    EXPECT_TRUE(lua->Eval<bool>("return logger:ReadLog(0, 10) == nil and logger:GetLogLength() == 0", "test"));
}

}  // namespace
}  // namespace LoggerTest
