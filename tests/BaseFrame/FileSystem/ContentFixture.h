/*
 * Takes test content through the whole delivery path: sources are written under src, packed into
 * out, copied to www and fetched over HTTP by the registry. A test first calls WriteDefault or
 * WritePackage, then Pack, and after that InitRegistry, with any extra settings added before the
 * registry starts. The waiting helpers keep the engine running in real time until a condition
 * holds or the time is up.
 */
#pragma once
// Packed content served on 127.0.0.1, build settings pointing at it, the registry and the real class host.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "BaseFrame/Common/AppSettings.h"
#include "BaseFrame/Common/BaseUtil.h"
#include "BaseFrame/Common/DateTime.h"
#include "BaseFrame/FileSystem/FileSystem.h"
#include "BaseFrame/FileSystem/FileSystemLua.h"
#include "BaseFrame/FileSystem/ResCache/AssetRefTracer.h"
#include "HUD/Common/LuaBehaviour/LuaBehaviour.h"
#include "HUD/Common/LuaBehaviour/LuaBehaviourTypes.h"
#include "HUD/EasyLua/Src/EasyLuaGlobal.h"
#include "HUD/EasyLua/Src/EasyLuaTypes.h"
#include "platform/assets/Asset.h"
#include "platform/net/ContentServer.h"
#include "platform/package/PackageAssets.h"
#include "platform/package/PackageBuilder.h"
#include "platform/package/PackageManager.h"
#include "platform/storage/PlayerPrefs.h"
#include "support/EngineFixture.h"

namespace FsTest {

// The stream is a temporary, so the file is flushed and closed when the function returns; binary
// mode keeps line ends as given.
inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

class ContentFixture : public TestSupport::EngineFixture {
public:
    static constexpr const char* kV1 = "3_20261225T120000Z";

    void SetUp() override {
        EngineFixture::SetUp();
        Engine::RegisterAssetTypes();
        Engine::RegisterPackageAssetTypes();
        Tarvik::RegisterFileSystemTypes();
        Tarvik::RegisterLuaBehaviourTypes();
        // The publisher list is static and each SetUp adds the same three again, so it is emptied
        // first.
        EasyLua::EasyLuaGlobal::ClearPublishers();
        EasyLua::EasyLuaGlobal::AddPublisher(EasyLua::PublishEasyLua);
        EasyLua::EasyLuaGlobal::AddPublisher(Tarvik::PublishLuaBehaviour);
        EasyLua::EasyLuaGlobal::AddPublisher(Tarvik::PublishFileSystem);
        EasyLua::RegisterEasyLuaStatics();
        content = std::make_unique<TestSupport::TempDir>();
        src = content->path() / "src";
        www = content->path() / "www";
        std::filesystem::create_directories(www);
        server = std::make_unique<Engine::Net::ContentServer>(www);
        // Port 0 lets the system choose a free port. The address is known only once the server has
        // started, so the settings text is built afterwards.
        ASSERT_TRUE(server->Start(0));
        settings = "url\t" + server->BaseUrl() + "\ncdn\t" + server->BaseUrl() + "/cdn/x\nappVersion\t12\nappResVersion\t3\n";
        // The reader captures this fixture and returns the current text, so TearDown has to remove
        // it before the fixture is gone.
        Tarvik::AppSettings::SetResourceReader([this] { return settings; });
        Tarvik::AppSettings::Reset();
    }
    void TearDown() override {
        // The registry lets go of its packages before the manager destroys them. The server and
        // the world go before the temporary directory whose files they use.
        Tarvik::FileSystem::Get().Clear();
        Engine::Package::PackageManager::Destroy();
        Tarvik::AppSettings::SetResourceReader(nullptr);
        Tarvik::AppSettings::Reset();
        Tarvik::BaseUtil::ResetModules();
        Tarvik::DateTime::SetClockForTests(nullptr);
        server.reset();
        world.reset();
        content.reset();
        EngineFixture::TearDown();
    }
    void SetSettings(const std::string& extra) {
        // The text is tab-separated, one setting per line, so extra must be whole lines such as
        // "attachDLCs\tA,,A,B\n". The reset makes the next read go through the reader again.
        settings += extra;
        Tarvik::AppSettings::Reset();
    }

    // Default: three class scripts in an explicit order (base class first), configs, a template; attached A.
    void WriteDefault(const std::string& resVersion = "7") {
        const auto root = src / "ResourceAsset";
        // The order list puts Base before the scripts whose classes derive from it. Each script
        // appends its name to the global order, so a test can read the load sequence from Lua.
        WriteFile(root / "bundles.json", R"({"bundles":[{"folder":"Lua","bundle":"lua","tags":["Lua"]}],)"
                                         R"("order":["Lua/Base.lua.txt"],"attach":{"A":"../ResourceAssetA"}})");
        WriteFile(root / "Lua/Base.lua.txt", "---@class Base\nBase = {}\norder = (order or '') .. 'Base,'");
        WriteFile(root / "Lua/Login.lua.txt", "---@class Login : Base\nLogin = {}\norder = (order or '') .. 'Login,'");
        WriteFile(root / "Lua/Lobby.lua.txt", "---@class Lobby : Base\nLobby = {}\norder = (order or '') .. 'Lobby,'");
        // The value lands in the row with id 1, from which ReadResVersion returns 7 by default.
        WriteFile(root / "Configs/appConfigs.txt", "id\tResVersion\n1\t" + resVersion + "\n");
        WriteFile(root / "UIWindow/Login.prefab.json",
                  R"({"format":1,"root":{"id":1,"name":"Login","transform":{"id":2},"components":[]}})");
        // The attach entry maps this sibling folder to the prefix A, so inside the Default package
        // the file has the address "A/Configs/x.txt".
        WriteFile(src / "ResourceAssetA/Configs/x.txt", "attached x");
    }
    // A package of its own with a scene.
    void WritePackage(const std::string& name) {
        // The name A would write into the folder that WriteDefault attaches to Default, so a
        // separate package needs another name.
        WriteFile(src / ("ResourceAsset" + name) / "Scenes/Main.scene.json",
                  R"({"format":1,"roots":[{"id":1,"name":"Root","transform":{"id":2}}]})");
        WriteFile(src / ("ResourceAsset" + name) / "Configs/y.txt", "y of " + name);
    }
    // Packs src into out and publishes the server tree.
    void Pack(const std::string& version = kV1) {
        Engine::Package::PackOptions o;
        o.version = version;
        o.appVersion = 12;
        o.resVersion = 3;
        // Each version is built in its own folder, while www collects them all: older files stay
        // and files of the same name are replaced. out ends up at the latest build.
        out = content->path() / ("out-" + version);
        // Build returns an error text, which is empty on success.
        ASSERT_EQ(Engine::Package::PackageBuilder::Build(src, out, o), "");
        std::filesystem::copy(out / "server", www, std::filesystem::copy_options::recursive |
                                                   std::filesystem::copy_options::overwrite_existing);
    }
    void InstallBuiltin() {
        std::filesystem::create_directories(world->app().dataPath);
        // Copies from the latest out, so Pack must have run before.
        std::filesystem::copy(out / "BuiltinContent", std::filesystem::path(world->app().dataPath) / "BuiltinContent",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }
    std::string UrlPath(const std::string& file, const std::string& line = "Default/12.3.0.0") const {
        return "/android/" + line + "/" + file;
    }
    std::filesystem::path CacheBundles(const std::string& pkg = "Default") const {
        return std::filesystem::path(world->app().persistentDataPath) / "ContentCache" / pkg / "Bundles";
    }

    bool Pump(const std::function<bool()>& pred, double seconds = 15) {
        return PumpRealTime(pred, seconds, std::chrono::microseconds(200));
    }
    template <class T>
    T Await(const Engine::Task<T>& t) {
        // A fatal check is not possible in a function that returns a value, so a timeout is
        // recorded and GetResult is called all the same.
        EXPECT_TRUE(Pump([&] { return t.IsCompleted(); }));
        return t.GetResult();
    }
    void Await(const Engine::Task<void>& t) {
        EXPECT_TRUE(Pump([&] { return t.IsCompleted(); }));
        t.GetResult();
    }
    // A fatal failure leaves only this helper; the calling test goes on unless it checks for it.
    void Wait(const Engine::Waitable& w) { ASSERT_TRUE(Pump([&] { return !w.keepWaiting(); })); }
    void RunRoutine(Engine::Routine r) {
        Engine::Coroutine c(world->Routines().Start(std::move(r), nullptr));
        ASSERT_TRUE(Pump([&] { return c.IsDone(); }));
    }
    Tarvik::FileSystem& Fs() { return Tarvik::FileSystem::Get(); }
    // Init of the registry, awaited.
    void InitRegistry() { Await(Fs().Init()); }
    Engine::Lua::LuaState& Lua() { return *EasyLua::EasyLuaGlobal::Get(true)->GetEnv(); }

    std::unique_ptr<TestSupport::TempDir> content;
    std::filesystem::path src, www, out;
    std::unique_ptr<Engine::Net::ContentServer> server;
    // Kept as a member because the settings reader returns it afresh on each call and SetSettings
    // extends it.
    std::string settings;
};

}  // namespace FsTest
