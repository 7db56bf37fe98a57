// Version fall-backs, downloads and the decisions on failed runs.
#include "ContentFixture.h"

#include <nlohmann/json.hpp>

#include <regex>

#include "platform/assets/TextAsset.h"
#include "platform/core/Debug.h"

using namespace Tarvik;
using Engine::Package::EOperationStatus;
using FsTest::ContentFixture;

namespace {

// Each test starts with the default package and P packed on the server and no registry yet, so it
// can set faults or change sources before the client makes its first request.
class UpdateTest : public ContentFixture {
public:
    void SetUp() override {
        ContentFixture::SetUp();
        WriteDefault();
        WritePackage("P");
        Pack();
    }
    // The names are sorted because directory iteration has no fixed order and the tests compare
    // whole lists. With the error code overload a missing cache folder gives an empty list where
    // the other overload would throw.
    std::vector<std::string> CachedBundles() {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(CacheBundles(), ec)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // This brings the default package to a fully downloaded state with its version stored, which
    // is the starting point for updates and fall-backs. A failed ASSERT here leaves only this
    // helper.
    void InitAndDownload() {
        InitRegistry();
        RunRoutine(Fs().GetDefaultDLC()->UpdateAsset());
        ASSERT_TRUE(Fs().GetDefaultDLC()->IsFileComplete());
    }
};

TEST_F(UpdateTest, FailedDownloadKeepsTheLastGoodVersionAndItsFiles) {
    InitAndDownload();
    auto def = Fs().GetDefaultDLC();
    const auto v1Files = CachedBundles();
    // An empty list would let the loop over the old files further down pass without checking
    // anything.
    ASSERT_FALSE(v1Files.empty());
    EXPECT_EQ(Engine::PlayerPrefs::GetString("GAME_VERSION_Default"), kV1);

    // A new version whose bundles arrive corrupt: the run fails, nothing is cleared, the preference stays.
    FsTest::WriteFile(src / "ResourceAsset/Lua/Login.lua.txt", "---@class Login : Base\nLogin = {}\n-- v2");
    const std::string v2 = "4_20261226T120000Z";
    Pack(v2);
    // The check runs while the server still works. The wildcard fault set below covers the whole
    // folder, version file included, and would make the check fail before a download could start.
    RunRoutine(def->CheckUpdate());
    ASSERT_EQ(def->State(), EDownloadableContentState::ManifestChecked);
    ASSERT_GT(def->GetDownloadSize(), 0);
    server->SetFault("/android/Default/12.3.0.0/*", Engine::Net::ContentFault{0, 0, -1, 3600, true});
    std::vector<float> progress;
    RunRoutine(def->UpdateAsset([&](float p) { progress.push_back(p); }));
    EXPECT_EQ(def->Package()->DownloadStatus(), EOperationStatus::Failed);
    EXPECT_FALSE(def->IsFileComplete());
    EXPECT_EQ(Engine::PlayerPrefs::GetString("GAME_VERSION_Default"), kV1);
    for (const auto& f : v1Files) EXPECT_TRUE(std::filesystem::exists(CacheBundles() / f)) << f;

    // The retry succeeds: the preference moves on and the unused v1 bundle goes.
    server->ClearFaults();
    // The retry begins with a new check, which prepares a new download in place of the failed one.
    RunRoutine(def->CheckUpdate());
    RunRoutine(def->UpdateAsset());
    EXPECT_TRUE(def->IsFileComplete());
    EXPECT_EQ(Engine::PlayerPrefs::GetString("GAME_VERSION_Default"), v2);
    const auto v2Files = CachedBundles();
    EXPECT_NE(v2Files, v1Files);
    // Different names but the same count mean that one bundle was replaced. Had the old one been
    // kept, the cache would hold one file more.
    EXPECT_EQ(v2Files.size(), v1Files.size());
    // Reading the script through the package shows that the new manifest is in use, beyond the new
    // file merely lying in the cache.
    auto* login = def->GetAsset<Engine::TextAsset>("Lua/Login.lua");
    ASSERT_NE(login, nullptr);
    EXPECT_NE(std::string(login->text()).find("-- v2"), std::string::npos);
}

// Two default-version packs of different content, back to back (the same second): the client gets both.
TEST_F(UpdateTest, BackToBackDefaultPacksReachTheClient) {
    Pack("");
    InitAndDownload();
    auto def = Fs().GetDefaultDLC();
    const std::string v1 = Engine::PlayerPrefs::GetString("GAME_VERSION_Default");
    // The parts are the resource version, a UTC time to the second and eight hex digits. The last
    // part can tell two packs apart even when their times are equal.
    EXPECT_TRUE(std::regex_match(v1, std::regex("3_[0-9]{8}T[0-9]{6}Z_[0-9a-f]{8}"))) << v1;
    // The local resource version is the number before the first underscore, so "3_" followed by
    // time and digits gives 3.
    EXPECT_EQ(TarvikPackage::GetLocalResVersion(def->Package()->Package), 3);

    FsTest::WriteFile(src / "ResourceAsset/Lua/Login.lua.txt", "---@class Login : Base\nLogin = {}\n-- second pack");
    Pack("");
    RunRoutine(def->CheckUpdate());
    // If the client took the second pack for the version it already has, there would be nothing to
    // download and the size would be 0.
    ASSERT_GT(def->GetDownloadSize(), 0);
    RunRoutine(def->UpdateAsset());
    ASSERT_TRUE(def->IsFileComplete());
    const std::string v2 = Engine::PlayerPrefs::GetString("GAME_VERSION_Default");
    EXPECT_NE(v2, v1);
    // The resource version in the content did not change, so the prefix stays "3_" and the
    // difference lies in what follows it.
    EXPECT_EQ(v2.substr(0, 2), "3_");
    auto* login = def->GetAsset<Engine::TextAsset>("Lua/Login.lua");
    ASSERT_NE(login, nullptr);
    EXPECT_NE(std::string(login->text()).find("-- second pack"), std::string::npos);
}

TEST_F(UpdateTest, VersionFallbacks) {
    // The cases differ in what the client still has when the version request fails: a stored
    // version with its cached files, only a built-in copy, or neither. The message tells which
    // path was taken, since the first two end in the same state and size.
    struct Case {
        const char* name;
        bool storedVersion, builtin;
        EDownloadableContentState state;
        const char* log;
        std::int64_t size;  // -2: any positive
    } cases[] = {
        {"stored version, cached manifest", true, false, EDownloadableContentState::ManifestChecked,
         "Default远端资源版本更新失败，尝试使用本地版本", 0},
        {"no stored version, built-in copy", false, true, EDownloadableContentState::ManifestChecked, "离线主包manifest加载成功", 0},
        {"no stored version, nothing built in", false, false, EDownloadableContentState::Failed, "离线主包初始化失败", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The download needs a working server, so it comes before the fault is set.
        if (c.storedVersion) InitAndDownload();
        if (c.builtin) InstallBuiltin();
        // Dropping the packages imitates a new start: the stored version and the cached files
        // stay, and InitRegistry below has to find its way from them.
        RunRoutine(Fs().DestroyAllPackage());
        // The fault has to be in place before InitRegistry, because that call already checks the
        // default package.
        server->SetFault("/android/Default/12.3.0.0/Default.version", Engine::Net::ContentFault{404});
        Engine::LogCapture log;
        InitRegistry();
        auto def = Fs().GetDefaultDLC();
        EXPECT_EQ(def->State(), c.state);
        EXPECT_TRUE(log.Contains(c.log)) << log.Dump();
        // A size of 0 means the check succeeded with nothing left to fetch, while -1 means there
        // is no usable check result.
        EXPECT_EQ(def->GetDownloadSize(), c.size);
        if (c.state == EDownloadableContentState::ManifestChecked) {
            EXPECT_TRUE(def->IsFileComplete());
            EXPECT_NE(def->GetAsset<Engine::TextAsset>("Configs/appConfigs.txt"), nullptr);
        }
        // Offline mode never writes the preference.
        if (!c.storedVersion) {
            EXPECT_FALSE(Engine::PlayerPrefs::HasKey("GAME_VERSION_Default"));
        }
        // Every case needs a client without leftovers. If the preference from the first case
        // survived, the second would take the stored-version path and the built-in copy would go
        // untested.
        RunRoutine(Fs().DestroyAllPackage());
        Fs().Clear();
        server->ClearFaults();
        Engine::PlayerPrefs::DeleteAll();
        std::filesystem::remove_all(std::filesystem::path(world->app().persistentDataPath) / "ContentCache");
        std::filesystem::remove_all(std::filesystem::path(world->app().dataPath) / "BuiltinContent");
    }
}

TEST_F(UpdateTest, OtherPackageWithoutStoredVersionFailsAndOfflineIsRefused) {
    InitRegistry();
    auto p = Fs().AddDLC("P");
    // The registry is already up, and the fault names only P's version file, so the default
    // package is not affected.
    server->SetFault("/android/P/1.0.0/P.version", Engine::Net::ContentFault{404});
    Engine::LogCapture log;
    RunRoutine(p->CheckUpdate());
    // P was never downloaded, so no stored version exists to fall back on. The default package
    // could still turn to its built-in copy at this point, which is refused to P below.
    EXPECT_EQ(p->State(), EDownloadableContentState::Failed);
    EXPECT_TRUE(log.Contains("P没有找到本地版本记录，需要更新资源！", Engine::LogType::Error));
    EXPECT_EQ(p->GetDownloadSize(), -1);
    EXPECT_FALSE(Await(p->Package()->ChangePackageToOffline(p->Package()->Package)));
    EXPECT_TRUE(log.Contains("非主包不允许改为offline,当前包P", Engine::LogType::Error));

    // With the server back the package checks, downloads and loads below its own name.
    server->ClearFaults();
    RunRoutine(p->CheckUpdate());
    EXPECT_EQ(p->State(), EDownloadableContentState::ManifestChecked);
    RunRoutine(p->UpdateAsset());
    EXPECT_TRUE(p->IsFileComplete());
    auto* y = p->GetAsset<Engine::TextAsset>("Configs/y.txt");
    ASSERT_NE(y, nullptr);
    // The text names its package, so an asset served from another package's folder would be
    // noticed.
    EXPECT_EQ(y->text(), "y of P");
}

// A package can have a companion named with the suffix "_Raw", whose bundles are marked raw in
// bundles.json. The two are checked and downloaded together, and a success of the pair needs both.
TEST_F(UpdateTest, RawCompanionMustSucceedTooAndGivesRawPaths) {
    FsTest::WriteFile(src / "ResourceAssetZiveVazo/Paths/info.txt", "main");
    FsTest::WriteFile(src / "ResourceAssetZiveVazo_Raw/bundles.json", R"({"raw":true})");
    FsTest::WriteFile(src / "ResourceAssetZiveVazo_Raw/Paths/PathInfo1.bin", "raw bytes");
    Pack();
    InitRegistry();
    auto z = Fs().AddDLC("ZiveVazo");
    ASSERT_NE(z->Package()->RawPackage, nullptr);
    EXPECT_EQ(z->Package()->RawName, "ZiveVazo_Raw");

    // The main package's check fails, the raw one's succeeds: the check fails.
    server->SetFault("/android/ZiveVazo/1.0.0/ZiveVazo.version", Engine::Net::ContentFault{404});
    RunRoutine(z->CheckUpdate());
    EXPECT_EQ(z->State(), EDownloadableContentState::Failed);
    // The single downloader belongs to the raw package. One success is therefore not enough, and
    // the state has to take the failed check into account.
    EXPECT_EQ(z->Package()->DownloaderOperations.size(), 1u);

    server->ClearFaults();
    RunRoutine(z->CheckUpdate());
    ASSERT_EQ(z->State(), EDownloadableContentState::ManifestChecked);
    EXPECT_EQ(z->Package()->DownloaderOperations.size(), 2u);
    RunRoutine(z->UpdateAsset());
    ASSERT_TRUE(z->IsFileComplete());
    // The companion stores its version under its own name, apart from the main package's
    // preference.
    EXPECT_EQ(Engine::PlayerPrefs::GetString("GAME_VERSION_ZiveVazo_Raw"), kV1);
    const std::string path = z->GetRawFilePath("Paths/PathInfo1.bin");
    ASSERT_FALSE(path.empty());
    // The extension survives in the path handed out, so code that opens the file by path can still
    // tell its type.
    EXPECT_EQ(std::filesystem::path(path).extension(), ".bin");
    EXPECT_EQ(z->GetRawFilePath("Paths/none.bin"), "");
    // The failed lookup just above added no entry, so the count is still the one from the
    // successful lookup. ReleaseAll then has to empty the table.
    EXPECT_EQ(z->Package()->RawAssetHandleDic.size(), 1u);
    z->ReleaseAll();
    EXPECT_TRUE(z->Package()->RawAssetHandleDic.empty());
}

TEST_F(UpdateTest, AggregatesAndUrls) {
    InitRegistry();
    TarvikPackage& pkg = *Fs().GetDefaultDLC()->Package();
    // The copy allows the downloaders to be put back after the totals of an empty list have been
    // checked.
    auto saved = pkg.DownloaderOperations;
    pkg.DownloaderOperations.clear();
    // With no downloaders the size is -1, not 0, which keeps "not checked" apart from "nothing to
    // fetch".
    EXPECT_EQ(pkg.DownloadSize(), -1);
    EXPECT_EQ(pkg.DownloadProgress(), 0);
    EXPECT_EQ(pkg.DownloadStatus(), EOperationStatus::None);
    pkg.DownloaderOperations = saved;
    EXPECT_EQ(pkg.DownloadStatus(), EOperationStatus::None);  // not started
    EXPECT_EQ(TarvikPackage::GetPackageURL("Default", true), server->BaseUrl() + "/android/Default/12.3.0.0");
    // The added row gives P the version folder 2.0.1. Q has no row and falls back to 1.0.0, while
    // the main package takes its four-part folder from elsewhere and is not affected.
    SetSettings("P\t2.0.1\n");
    EXPECT_EQ(TarvikPackage::GetPackageURL("P", false), server->BaseUrl() + "/android/P/2.0.1");
    EXPECT_EQ(TarvikPackage::GetPackageURL("Q", false), server->BaseUrl() + "/android/Q/1.0.0");
    EXPECT_EQ(TarvikPackage::GetLocalResVersion(pkg.Package), 3);
}

}  // namespace
