#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Debug.h"
#include "platform/storage/PlayerPrefs.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {

class Prefs : public TestSupport::EngineFixture {
protected:
    std::filesystem::path File() const {
        return std::filesystem::path(Application::persistentDataPath()) / PlayerPrefs::kFileName;
    }
};

TEST_F(Prefs, TypedValuesSurviveARestart) {
    PlayerPrefs::SetInt("GAME_LANGUAGE", 2);
    PlayerPrefs::SetFloat("volume", 0.25f);
    PlayerPrefs::SetString("name", "لاعب");  // UTF-8 kept as is
    PlayerPrefs::SetString("empty", "");
    Restart();  // quitting saves
    EXPECT_EQ(PlayerPrefs::GetInt("GAME_LANGUAGE"), 2);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volume"), 0.25f);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "لاعب");
    EXPECT_TRUE(PlayerPrefs::HasKey("empty"));
    EXPECT_FALSE(PlayerPrefs::HasKey("missing"));
}

TEST_F(Prefs, WrongTypeGivesTheDefault) {
    PlayerPrefs::SetString("k", "text");
    EXPECT_EQ(PlayerPrefs::GetInt("k", 7), 7);
    EXPECT_EQ(PlayerPrefs::GetFloat("k", 1.5f), 1.5f);
    PlayerPrefs::SetInt("k", 3);  // a set replaces the type
    EXPECT_EQ(PlayerPrefs::GetInt("k"), 3);
    EXPECT_EQ(PlayerPrefs::GetString("k", "d"), "d");
}

TEST_F(Prefs, DeleteKeyDeleteAllAndAtomicSave) {
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetInt("b", 2);
    PlayerPrefs::Save();
    ASSERT_TRUE(std::filesystem::exists(File()));
    EXPECT_FALSE(std::filesystem::exists(File().string() + ".tmp"));
    PlayerPrefs::DeleteKey("a");
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
    Restart();
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
}

TEST_F(Prefs, AFailedSaveSaysSoAndLeavesThePreviousFile) {
    PlayerPrefs::SetString("GAME_VERSION_Default", "2_x");
    ASSERT_TRUE(PlayerPrefs::Save());
    const std::string before = [&] {
        std::ifstream in(File(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // The temp file cannot be made: a folder stands in its place.
    std::filesystem::create_directories(File().string() + ".tmp/x");
    PlayerPrefs::SetString("GAME_VERSION_Default", "3_x");
    Engine::LogCapture log;
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_TRUE(log.Contains("PlayerPrefs: cannot write"));
    std::ifstream in(File(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
    std::filesystem::remove_all(File().string() + ".tmp");
    EXPECT_TRUE(PlayerPrefs::Save());
}

TEST_F(Prefs, CorruptFileIsLoggedAndTreatedAsEmpty) {
    const char* bodies[] = {"{not json", "[1,2,3]", "{\"k\":{\"t\":\"int\"}}", ""};
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        world.reset();
        std::filesystem::create_directories(dir->path() / "PersistentData");
        { std::ofstream(dir->path() / "PersistentData" / PlayerPrefs::kFileName) << body; }
        world = std::make_unique<World>(TestSupport::ManualOptions(dir->path()));
        LogCapture cap;
        EXPECT_EQ(PlayerPrefs::GetInt("k", -1), -1);
        EXPECT_EQ(cap.Count(LogType::Error), 1u);
        PlayerPrefs::SetInt("k", 5);  // still usable
        EXPECT_EQ(PlayerPrefs::GetInt("k"), 5);
    }
}

}  // namespace
