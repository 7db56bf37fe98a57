// The boot against a content server that breaks the rules: each refusal is logged with its reason after the
// system's own line, and the client boots on what it has.
#include "BootFixture.h"

using namespace BootTest;

namespace {

class HostileServerBoot : public BootFixture {};

TEST_F(HostileServerBoot, EachRefusedReplyIsLoggedWithItsReasonAndTheLobbyRuns) {
    ChangeLobby();
    PackServed();
    const std::string line = kLine;
    const std::string manifest = line + "Default_" + kServed + ".json";
    auto j = nlohmann::json::parse(ReadFile(www / manifest.substr(1)));
    j["assets"][0]["path"] = "../../outside.txt";
    const std::string bad = j.dump();
    const std::string another = "http://0.0.0.0:" + std::to_string(server->port());
    // A manifest that breaks the rules under its own hash: refused with the rule it breaks.
    server->ClearFaults();
    server->SetFault(manifest, Engine::Net::ContentReply::Body(bad));
    server->SetFault(line + "Default_" + kServed + ".hash",
                     Engine::Net::ContentReply::Body(Engine::Package::ContentFiles::Sha256Hex(bad)));
    StartBoot();
    ASSERT_TRUE(Pump([&] { return LobbyStarted(); })) << log->Dump();
    EXPECT_TRUE(Logged("Default远端资源清单更新失败，尝试使用本地版本: manifest asset path is not valid: ")) << log->Dump();
    EXPECT_TRUE(LuaTrue("LobbyFromUpdate == nil"));
    RestartClient();

    // Then one rule broken at a time (the update itself goes through once the broken file is not needed).
    struct Case {
        std::string name, path;
        Engine::Net::ContentReply reply;
        std::string logged;
    } cases[] = {
        {"manifest breaks the rules", manifest, Engine::Net::ContentReply::Body(bad),
         "Default远端资源清单更新失败，尝试使用本地版本: manifest hash does not match"},
        {"version redirected", line + "Default.version", Engine::Net::ContentReply::Redirect(another + line + "Default.version"),
         "Default远端资源版本更新失败，尝试使用本地版本: version request failed: GET " + server->BaseUrl() + line +
             "Default.version: refused: content addresses must be https (or loopback): " + another},
        {"settings redirected", "/Android_settings.txt", Engine::Net::ContentReply::Redirect(another + "/Android_settings.txt"),
         "update settings not read: refused: content addresses must be https (or loopback): " + another},
        {"endless settings", "/Android_settings.txt", Engine::Net::ContentReply::Endless(),
         "update settings not read: response larger than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->ClearFaults();
        server->SetFault(c.path, c.reply);
        StartBoot();
        ASSERT_TRUE(Pump([&] { return LobbyStarted(); })) << log->Dump();
        EXPECT_TRUE(Logged(c.logged)) << log->Dump();
        RestartClient();
    }
}

TEST_F(HostileServerBoot, TheSettingsReplyCapIsABuildSetting) {
    SetSettings("maxSettingsBytes\t16\n");
    WriteUpdateSettings("forceAppUpdate\t2\ndownloadUrl\thttps://store.example.com/hub\n");
    PackServed();
    StartBoot();
    ASSERT_TRUE(Pump([&] { return LobbyStarted(); })) << log->Dump();
    EXPECT_TRUE(Logged("update settings not read: response larger than 16 bytes"));
    EXPECT_TRUE(Logged("CoDoHU updateApp:False"));
}

}  // namespace
