/*
 * Gives package tests a temporary content folder, builds made from it, and two ways to deliver
 * them: copied below dataPath as built-in files, or served by a local content server. The usual
 * path is to write a source under Src, Build it, then either InstallBuiltin or StartServer and
 * Publish, and open a package on the result. Operations advance only while frames are ticked, so
 * tests wait through Pump or Wait. The package manager lives from SetUp to TearDown and can be
 * restarted in between.
 */
#pragma once
// Content trees, builds and a served package for the package-manager tests.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/net/ContentServer.h"
#include "platform/package/PackageBuilder.h"
#include "platform/package/PackageManager.h"
#include "platform/package/ResourceDownloaderOperation.h"
#include "support/EngineFixture.h"

namespace PackageTest {

// Creates missing parent folders and replaces an existing file. The stream is a temporary, so the
// file is closed and complete when the function returns.
inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, not an error.
inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A 2x1 PNG (red, then green) and a short mono WAV.
std::string TinyPng();
std::string TinyWav();

// A Default package source: scripts (with an explicit order), configs, an image, a sound, a data object.
void WriteDefaultSource(const std::filesystem::path& root, const std::string& flavour = "v1");

class PackageFixture : public TestSupport::EngineFixture {
public:
    // The leading number matches the ResVersion in the default source: 3 for flavour "v1", 4 for
    // others.
    static constexpr const char* kV1 = "3_20261225T120000Z";
    static constexpr const char* kV2 = "4_20261226T120000Z";

    void SetUp() override {
        EngineFixture::SetUp();
        Engine::Package::PackageManager::Initialize();
        content = std::make_unique<TestSupport::TempDir>();
    }
    void TearDown() override {
        // Packages go first, while the server and the content folder they may be using still
        // exist; the engine they run on goes last.
        Engine::Package::PackageManager::Destroy();
        server.reset();
        content.reset();
        EngineFixture::TearDown();
    }
    // Acts as a restart of the game: the manager is torn down before the engine and created again
    // after it. The content folder and the server are left alone, so published builds stay
    // available.
    void RestartClient() {
        Engine::Package::PackageManager::Destroy();
        Restart();
        Engine::Package::PackageManager::Initialize();
    }

    // Builds src (holding ResourceAsset...) at `version` into out; returns out.
    std::filesystem::path Build(const std::string& name, const std::string& version) {
        Engine::Package::PackOptions o;
        o.version = version;
        o.appVersion = 12;
        o.resVersion = 3;
        auto out = content->path() / ("out-" + name);
        std::string err = Engine::Package::PackageBuilder::Build(content->path() / ("src-" + name), out, o);
        EXPECT_EQ(err, "");
        return out;
    }
    std::filesystem::path Src(const std::string& name) { return content->path() / ("src-" + name) / "ResourceAsset"; }
    // The Default folder below a build's server tree.
    static std::filesystem::path Line(const std::filesystem::path& out) { return out / "server/android/Default/12.3.0.0"; }

    // Serves content/www; Publish copies a build's Default folder there (overwriting the .version file).
    void StartServer() {
        www = content->path() / "www";
        std::filesystem::create_directories(www);
        server = std::make_unique<Engine::Net::ContentServer>(www);
        // Port 0 lets the system pick a free port, so tests take the address from Base. A failed
        // assertion leaves only this function, not the calling test.
        ASSERT_TRUE(server->Start(0));
    }
    void Publish(const std::filesystem::path& out) {
        std::filesystem::copy(out / "server", www, std::filesystem::copy_options::recursive |
                                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::string Base() const { return server->BaseUrl() + "/android/Default/12.3.0.0"; }
    std::string UrlPath(const std::string& file) const { return "/android/Default/12.3.0.0/" + file; }
    void InstallBuiltin(const std::filesystem::path& out) {
        // The copy below creates only the last folder of its target, so dataPath must exist
        // beforehand.
        std::filesystem::create_directories(world->app().dataPath);
        std::filesystem::copy(out / "BuiltinContent", std::filesystem::path(world->app().dataPath) / "BuiltinContent",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }

    // Ticks frames in real time until pred holds.
    bool Pump(const std::function<bool()>& pred, double seconds = 15) {
        return PumpRealTime(pred, seconds, std::chrono::microseconds(300));
    }
    template <class Op>
    Engine::Package::EOperationStatus Wait(const std::shared_ptr<Op>& op) {
        // A timeout marks the test as failed but does not stop it; the status returned is then
        // that of an unfinished operation.
        EXPECT_TRUE(Pump([&] { return op->IsDone(); }));
        return op->Status();
    }

    // Opens a package that downloads from base, used as both addresses of the remote services.
    // With builtin false no built-in file system is set, so content has to come from the server or
    // cache. The manifest is not loaded yet; Update does that.
    Engine::Package::ResourcePackage* HostPackage(const std::string& base, bool builtin = true, const std::string& name = "Default") {
        using namespace Engine::Package;
        auto* pkg = PackageManager::CreatePackage(name);
        HostPlayModeParameters p;
        p.cacheFileSystemParameters =
            FileSystemParameters::CreateDefaultCacheFileSystemParameters(std::make_shared<FixedRemoteServices>(base, base));
        if (builtin) p.buildinFileSystemParameters = FileSystemParameters::CreateDefaultBuildinFileSystemParameters();
        auto op = pkg->InitializeAsync(p);
        EXPECT_EQ(Wait(op), EOperationStatus::Succeed) << op->Error();
        return pkg;
    }
    // Version, manifest and a full download; returns the error of the first failing step ("" on success).
    std::string Update(Engine::Package::ResourcePackage* pkg, int retries = 3) {
        using namespace Engine::Package;
        auto v = pkg->RequestPackageVersionAsync(true, 5);
        if (Wait(v) != EOperationStatus::Succeed) return "version: " + v->Error();
        auto m = pkg->UpdatePackageManifestAsync(v->PackageVersion, 5);
        if (Wait(m) != EOperationStatus::Succeed) return "manifest: " + m->Error();
        // Created after the manifest update, since the list of files to fetch depends on the
        // active manifest.
        auto d = pkg->CreateResourceDownloader(10, retries, 1);
        // The download has to be started explicitly before it is waited for.
        d->BeginDownload();
        if (Wait(d) != EOperationStatus::Succeed) return "download: " + d->Error();
        return {};
    }
    std::filesystem::path CacheDir(const std::string& pkg = "Default") const {
        return std::filesystem::path(world->app().persistentDataPath) / "ContentCache" / pkg;
    }

    std::unique_ptr<TestSupport::TempDir> content;
    std::filesystem::path www;
    std::unique_ptr<Engine::Net::ContentServer> server;
};

}  // namespace PackageTest
