/*
 * Boots a whole client in a temporary folder and lets a test watch it. SetUp copies the demo
 * sources, starts a local server with an empty root, points the settings at it, starts the client
 * and packs the built-in copy. A test then changes src, publishes it with PackServed, begins with
 * StartBoot and runs frames through Pump until a condition holds. AddMissingBundle edits a
 * manifest, so PackServed must have written that version first. Outcomes are read from the log
 * capture, the shell's requests, the server's log and Lua globals.
 */
#pragma once
// The client booted as the hub boots it: its start-up registrations, the stub native shell, the demo content
// (built-in copy and a served copy on 127.0.0.1), the first built-in scene. Manual clock, real HTTP.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "BaseFrame/Common/AppSettings.h"
#include "BaseFrame/Common/BaseUtil.h"
#include "BaseFrame/FileSystem/FileSystem.h"
#include "BaseFrame/GameStarter/GameStarter.h"
#include "BaseFrame/GameStarter/HUr.h"
#include "BaseFrame/GameStarter/UIConfirmUpdateWindow.h"
#include "BaseFrame/Localization/Localization.h"
#include "HUD/EasyLua/Src/EasyLuaGlobal.h"
#include "app/Startup.h"
#include "platform/assets/Resources.h"
#include "platform/assets/SceneManager.h"
#include "platform/core/Application.h"
#include "platform/core/Debug.h"
#include "platform/net/ContentServer.h"
#include "platform/package/ContentFiles.h"
#include "platform/package/PackageBuilder.h"
#include "platform/package/PackageManager.h"
#include "platform/shell/StubShell.h"
#include "platform/ui/Button.h"
#include "support/EngineFixture.h"

namespace BootTest {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as given, so a digest computed from the same string matches the
// file. The temporary stream closes at the end of the statement, and the file is complete on
// return.
inline void WriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, not an error.
inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class BootFixture : public TestSupport::EngineFixture {
public:
    // Both versions share the number before the underscore and differ in the time, the served one
    // being the later.
    static constexpr const char* kBuiltin = "1_20261201T000000Z";
    static constexpr const char* kServed = "1_20261226T000000Z";
    // This is the URL folder of the default package. AddMissingBundle edits the same folder on
    // disk, so the two must be changed together.
    static constexpr const char* kLine = "/android/Default/1.1.0.0/";

    // Configure reads this flag, so it has to be set before the world is created, for example in
    // the constructor of a derived fixture.
    bool editor = false;

    void Configure(Engine::WorldOptions& o) override {
        o.platform = Engine::RuntimePlatform::Android;
        o.isEditor = editor;
    }

    void SetUp() override {
        EngineFixture::SetUp();
        content = std::make_unique<TestSupport::TempDir>();
        src = content->path() / "src";
        www = content->path() / "www";
        fs::copy(TestSupport::SourceDir() / "content/demo/FrameWork", src, fs::copy_options::recursive);
        fs::create_directories(www);
        // Port 0 lets the system pick a free one. The address is known only after Start, so the
        // settings text is put together after it.
        server = std::make_unique<Engine::Net::ContentServer>(www);
        ASSERT_TRUE(server->Start(0));
        settings = "url\t" + server->BaseUrl() + "\ncdn\t" + server->BaseUrl() +
                   "/cdn\nappVersion\t1\nappResVersion\t1\nlan\t2\nchannel\tGoogle\nofficialSite\thttps://hub.example.com/\n";
        // The reader hands out the member as it is at the time of the call. Reset drops what was
        // read before, so a later change of the text takes effect.
        Tarvik::AppSettings::SetResourceReader([this] { return settings; });
        Tarvik::AppSettings::Reset();
        StartClient();
        PackBuiltin();
    }

    // The client stops first, while the world it runs in still exists. The settings reader
    // captures this fixture and has to be removed before the fixture goes. The temporary folder is
    // deleted after the server and the world that use it.
    void TearDown() override {
        StopClient();
        Tarvik::AppSettings::SetResourceReader(nullptr);
        Tarvik::AppSettings::Reset();
        server.reset();
        world.reset();
        content.reset();
        EngineFixture::TearDown();
    }

    // What a client process sets up before its first frame.
    void StartClient() {
        HubApp::RegisterSystem();
        shell = Engine::Shell::StubShell::Install(shellConfig);
        Engine::Resources::SetRootPath(TestSupport::ResourcesDir());
        Engine::SceneManager::RefreshBuildScenes();
        // The capture starts last, so messages from the registrations above are not in it.
        log = std::make_unique<Engine::LogCapture>();
    }
    void StopClient() {
        log.reset();
        // The file system lets go of its packages before the package manager is destroyed.
        Tarvik::FileSystem::Get().Clear();
        Engine::Package::PackageManager::Destroy();
        Tarvik::Localization::Reset();
        Tarvik::BaseUtil::ResetModules();
    }
    // A new client process over the same folders.
    void RestartClient() {
        StopClient();
        Restart();
        StartClient();
    }
    // The text is appended, not replaced, so it has to end with a line break if more is to follow.
    void SetSettings(const std::string& extra) {
        settings += extra;
        Tarvik::AppSettings::Reset();
    }

    // The built-in copy the application ships (the demo content as it is), and its source folders for editor runs.
    void PackBuiltin() {
        Engine::Package::PackOptions o;
        o.version = kBuiltin;
        const fs::path out = content->path() / "builtin";
        // Build returns an error text, and an empty one means success. Comparing with "" prints
        // the reason when it fails.
        ASSERT_EQ(Engine::Package::PackageBuilder::Build(src, out, o), "");
        const fs::path data = world->app().dataPath;
        fs::create_directories(data);
        // No overwrite option is given, so packing again over the same data folder would throw.
        fs::copy(out / "BuiltinContent", data / "BuiltinContent", fs::copy_options::recursive);
        fs::copy(src, data / "FrameWork", fs::copy_options::recursive);
    }
    // Serves src (as changed by the test) as version `version`.
    void PackServed(const std::string& version = kServed) {
        Engine::Package::PackOptions o;
        o.version = version;
        const fs::path out = content->path() / ("served-" + version);
        ASSERT_EQ(Engine::Package::PackageBuilder::Build(src, out, o), "");
        // Packs add up in the server root: files of earlier versions stay, and those with the same
        // name, such as the version file, are replaced by the newer pack.
        fs::copy(out / "server", www, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    // A served lobby script that differs from the built-in one (a small update).
    void ChangeLobby() {
        const fs::path lobby = src / "ResourceAsset/Lua/Lobby.lua.txt";
        WriteFile(lobby, ReadFile(lobby) + "\nLobbyFromUpdate = true\n");
    }
    // Adds to the served manifest a bundle of `size` bytes that no copy holds (it is never served).
    void AddMissingBundle(std::int64_t size, const std::string& version = kServed) {
        const fs::path dir = www / ("android/Default/1.1.0.0");
        const fs::path manifest = dir / ("Default_" + version + ".json");
        auto j = nlohmann::json::parse(ReadFile(manifest));
        // The digest is made from a text and not from a file, so it is well formed but no bundle
        // has it. It depends on the size, so calls with 5000 and 6000 add two different files.
        const std::string sha = Engine::Package::ContentFiles::Sha256Hex("missing " + std::to_string(size));
        j["bundles"].push_back({{"name", "Missing"}, {"file", sha + ".bundle"}, {"size", size}, {"sha256", sha}, {"raw", false}});
        const std::string text = j.dump();
        WriteFile(manifest, text);
        // The digest file must follow the edited text, or it would still describe the manifest as
        // packed.
        WriteFile(dir / ("Default_" + version + ".hash"), Engine::Package::ContentFiles::Sha256Hex(text));
    }
    void WriteUpdateSettings(const std::string& text) { WriteFile(www / "Android_settings.txt", text); }

    void StartBoot() { Engine::SceneManager::LoadScene(0); }

    // Runs frames (real HTTP in between) until pred holds; records the boot's progress values.
    bool Pump(const std::function<bool()>& pred, int maxFrames = 6000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            world->RunFrames(1);
            // Only changes are recorded: frames showing 0, 0, 30, 30, 100 add 0, 30, 100. Before
            // the boot has created its starter there is nothing to record.
            if (auto* g = Tarvik::GameStarter::Get(); g && (progress.empty() || progress.back() != g->LoadProgress))
                progress.push_back(g->LoadProgress);
            // The clock of the world is manual, but the server answers in real time, so each frame
            // leaves it a moment to do so.
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return pred();
    }
    // Frames that let a stopped boot show it stays stopped.
    void Idle(int frames) {
        // The condition is never true, so the frames run out and the result is of no use. Progress
        // values are still recorded.
        Pump([] { return false; }, frames);
    }

    bool Logged(const std::string& text) const { return log->Contains(text); }
    bool LobbyStarted() const { return Logged("lobby: started"); }
    int CountLogged(const std::string& text) const {
        int n = 0;
        // Messages are counted, not occurrences, so a message with the text in it twice adds one.
        for (const auto& m : log->Messages()) n += m.condition.find(text) != std::string::npos;
        return n;
    }
    // The start-up report codes and other requests the shell received, in order.
    std::vector<int> Reports() const {
        std::vector<int> codes;
        for (const auto& r : shell->Requests()) {
            // Parsing without exceptions turns malformed text into a value that is no object, and
            // such a request is skipped.
            auto j = nlohmann::json::parse(r, nullptr, false);
            if (j.is_object() && j.value("msgtype", "") == "report_addRes") codes.push_back(j["data"]["code"].get<int>());
        }
        return codes;
    }
    int CountRequests(const std::string& type) const {
        int n = 0;
        for (const auto& r : shell->Requests()) {
            auto j = nlohmann::json::parse(r, nullptr, false);
            n += j.is_object() && j.value("msgtype", "") == type;
        }
        return n;
    }
    // Requests for bundle files of the default package.
    int BundleRequests() const {
        int n = 0;
        // Requests are counted, not files, so a bundle asked for twice adds two.
        for (const auto& e : server->Log()) n += e.path.starts_with(kLine) && e.path.ends_with(".bundle");
        return n;
    }

    static Tarvik::UIConfirmUpdateWindow* Window() { return Tarvik::UIConfirmUpdateWindow::Get(); }
    // The window can exist while it is hidden, so its root must be active too, along with all its
    // parents.
    static bool ConfirmShown() {
        auto* w = Window();
        return w && w->mRoot && w->mRoot->activeInHierarchy();
    }
    static bool Active(const Engine::Ref<Engine::GameObject>& go) { return go && go->activeInHierarchy(); }
    // A hidden button must not count as pressed, so it is checked first. A failed ASSERT returns
    // from Press only.
    static void Press(const Engine::Ref<Engine::GameObject>& button) {
        ASSERT_TRUE(Active(button));
        ASSERT_TRUE(button->GetComponent<Engine::Button>()->Press());
    }
    // Without a Lua environment the answer is false, so an expression can be polled through Pump
    // from before the scripts are up.
    bool LuaTrue(const std::string& expression) {
        auto* env = EasyLua::EasyLuaGlobal::Get(false);
        if (!env) return false;
        return env->GetEnv()->Eval<bool>("return " + expression, "check");
    }

    std::unique_ptr<TestSupport::TempDir> content;
    fs::path src, www;
    std::unique_ptr<Engine::Net::ContentServer> server;
    std::string settings;
    // StartClient passes this on when it installs the shell, so a change takes effect at SetUp or
    // at the next RestartClient.
    Engine::Shell::StubShellConfig shellConfig;
    std::shared_ptr<Engine::Shell::StubShell> shell;
    std::unique_ptr<Engine::LogCapture> log;
    std::vector<int> progress;
};

}  // namespace BootTest
