// Host mode against the in-process server: versions, manifests, downloads, cache, fall-backs.
#include "PackageTestSupport.h"

#include <set>

#include "platform/assets/TemplateAsset.h"
#include "platform/assets/TextAsset.h"
#include "platform/package/ContentFiles.h"
#include "platform/package/PackageAssets.h"

using namespace Engine;
using namespace Engine::Package;
using PackageTest::PackageFixture;

namespace {

// Builds two versions of the same package but publishes only v1. A test that needs an update
// publishes v2 at the moment the new release should appear, so the order of Publish and Update
// inside a test is part of what it checks.
class PackageHostTest : public PackageFixture {
public:
    void SetUp() override {
        PackageFixture::SetUp();
        PackageTest::WriteDefaultSource(Src("v1"), "v1");
        PackageTest::WriteDefaultSource(Src("v2"), "v2");
        v1 = Build("v1", kV1);
        v2 = Build("v2", kV2);
        StartServer();
        Publish(v1);
    }
    std::vector<std::string> Files(const std::filesystem::path& d) {
        std::vector<std::string> out;
        std::error_code ec;
        // A missing folder counts as empty: the error code keeps the iterator from throwing.
        for (const auto& e : std::filesystem::directory_iterator(d, ec)) out.push_back(e.path().filename().string());
        // Directory order is unspecified, and the tests compare these lists directly.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Returns the text, or the load error in angle brackets, so that a failed comparison shows why
    // the load failed.
    std::string Text(ResourcePackage* pkg, const std::string& location) {
        AssetHandle h = pkg->LoadAssetSync<TextAsset>(location);
        auto* t = h.AssetObject<TextAsset>();
        // The text is copied into `s` before the handle is released, because the asset need not
        // outlive its handle.
        std::string s = t ? std::string(t->text()) : "<" + h.LastError() + ">";
        h.Release();
        return s;
    }
    std::filesystem::path v1, v2;
};

// Walks the whole life of an update in its required order: ask for the version, activate its
// manifest, download what is missing, load. It then starts a second client to show that the cache
// alone is enough.
TEST_F(PackageHostTest, UpdateDownloadsEveryBundleRetriesAFailureAndLoadsFromTheCache) {
    ResourcePackage* pkg = HostPackage(Base(), false);
    ASSERT_EQ(pkg, PackageManager::GetPackage("Default"));

    auto v = pkg->RequestPackageVersionAsync(true, 5);
    ASSERT_EQ(Wait(v), EOperationStatus::Succeed) << v->Error();
    EXPECT_EQ(v->PackageVersion, kV1);
    auto log = server->Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().path, UrlPath("Default.version"));
    EXPECT_FALSE(log.back().query.empty());  // cache-busting

    auto m = pkg->UpdatePackageManifestAsync(v->PackageVersion, 5);
    ASSERT_EQ(Wait(m), EOperationStatus::Succeed) << m->Error();
    EXPECT_EQ(pkg->GetPackageVersion(), kV1);
    const auto& bundles = pkg->ActiveManifest()->bundles;
    ASSERT_GE(bundles.size(), 4u);
    // One bundle fails once; the retry (fallback address) recovers it.
    server->SetFault(UrlPath(bundles[1].file), Net::ContentFault{0, 0, -1, 3600, false, 1});

    auto d = pkg->CreateResourceDownloader(10, 3, 5);
    // Creating the downloader starts nothing, but its totals are already known, so a caller can
    // show the size before it begins.
    EXPECT_EQ(d->Status(), EOperationStatus::None);
    EXPECT_EQ(d->TotalDownloadCount(), static_cast<int>(bundles.size()));
    std::int64_t total = 0;
    for (const auto& b : bundles) total += b.size;
    EXPECT_EQ(d->TotalDownloadBytes(), total);
    int lastDone = -1, overCalls = 0;
    // Starts below zero so that a first report of 0 bytes passes the check that progress never
    // falls.
    std::int64_t lastBytes = -1;
    bool overOk = false;
    // The callbacks hold references to the locals above and must not run after this test returns.
    // Count and total stay fixed throughout, even though one bundle has to be fetched twice.
    d->OnDownloadProgressCallback = [&](int count, int done, std::int64_t bytes, std::int64_t doneBytes) {
        EXPECT_EQ(count, static_cast<int>(bundles.size()));
        EXPECT_EQ(bytes, total);
        EXPECT_GE(doneBytes, lastBytes);
        lastDone = done;
        lastBytes = doneBytes;
    };
    d->OnDownloadOverCallback = [&](bool ok) {
        ++overCalls;
        overOk = ok;
    };
    d->BeginDownload();
    ASSERT_EQ(Wait(d), EOperationStatus::Succeed) << d->Error();
    // Extra frames after the end would expose a second call of the over callback.
    RunFrames(2);
    EXPECT_EQ(overCalls, 1);
    EXPECT_TRUE(overOk);
    EXPECT_EQ(lastDone, static_cast<int>(bundles.size()));
    EXPECT_EQ(lastBytes, total);
    // One failed request and one retry. The failure must not reach the caller, who sees only
    // success.
    EXPECT_EQ(server->CountRequests(UrlPath(bundles[1].file)), 2);
    // The limit is the first argument given to CreateResourceDownloader.
    EXPECT_LE(server->PeakConcurrency(), 10);
    EXPECT_EQ(Files(CacheDir() / "Bundles").size(), bundles.size());
    // Part files must be gone once their bundles are complete.
    EXPECT_TRUE(Files(CacheDir() / "Temp").empty());
    EXPECT_EQ(Files(CacheDir() / "Manifests"),
              (std::vector<std::string>{std::string("Default_") + kV1 + ".hash", std::string("Default_") + kV1 + ".json"}));

    EXPECT_EQ(Text(pkg, "Default/Lua/Alpha.lua"), "-- alpha v1");
    EXPECT_EQ(Text(pkg, "Default/Configs/appConfigs.txt"), "id\tResVersion\n1\t3\n");  // a path with its extension
    AssetHandle img = pkg->LoadAssetSync<Sprite>("Default/UI/icon");
    ASSERT_NE(img.AssetObject<Sprite>(), nullptr) << img.LastError();
    EXPECT_EQ(img.AssetObject<Sprite>()->texture()->width(), 2);
    EXPECT_EQ(img.AssetObject<Sprite>()->texture()->GetPixel(1, 0), Color(0, 1, 0, 1));
    AssetHandle any = pkg->LoadAssetSync("Default/UI/icon");
    EXPECT_NE(dynamic_cast<Texture2D*>(any.AssetObject()), nullptr);  // "any": the main object
    // A wrong type is not a load error: the handle succeeds and only the typed object is null.
    // Callers must therefore test the object and not just the status.
    AssetHandle text = pkg->LoadAssetSync<TextAsset>("Default/UI/icon");
    EXPECT_EQ(text.Status(), EOperationStatus::Succeed);
    EXPECT_EQ(text.AssetObject<TextAsset>(), nullptr);  // the type does not fit
    AssetHandle clip = pkg->LoadAssetSync<AudioClip>("Default/Sound/beep");
    ASSERT_NE(clip.AssetObject<AudioClip>(), nullptr) << clip.LastError();
    // 800 samples at 8000 per second make a tenth of a second.
    EXPECT_EQ(clip.AssetObject<AudioClip>()->samples(), 800);
    EXPECT_EQ(clip.AssetObject<AudioClip>()->frequency(), 8000);
    AssetHandle data = pkg->LoadAssetSync<DataAsset>("Default/Configs/AllLanguage");
    ASSERT_NE(data.AssetObject<DataAsset>(), nullptr) << data.LastError();
    EXPECT_EQ(data.AssetObject<DataAsset>()->dataType(), "AllLanguage");
    AssetHandle tpl = pkg->LoadAssetSync<TemplateAsset>("Default/UIWindow/Login");
    ASSERT_NE(tpl.AssetObject<TemplateAsset>(), nullptr) << tpl.LastError();
    GameObject* go = tpl.InstantiateSync(nullptr);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->name(), "Login(Clone)");

    // Tag order is manifest order; the script bundle loads in entry order (explicit order first).
    auto infos = pkg->GetAssetInfos("Lua");
    std::vector<std::string> addresses;
    for (const auto& i : infos) addresses.push_back(i.address);
    // Zeta comes before Alpha, so this is the packed order and not an alphabetical one. Scripts
    // that rely on earlier ones depend on it.
    EXPECT_EQ(addresses, (std::vector<std::string>{"Default/Lua/Zeta.lua", "Default/Lua/Alpha.lua", "Default/Lua/Sub/Beta.lua"}));
    // One address is enough to load every asset of its bundle. The call returns while the work is
    // still pending, and the frames run by Pump finish it.
    AssetHandle all = pkg->LoadAllAssetsAsync(infos.front().address);
    EXPECT_EQ(all.Status(), EOperationStatus::Processing);
    ASSERT_TRUE(Pump([&] { return all.IsDone(); }));
    ASSERT_EQ(all.Status(), EOperationStatus::Succeed) << all.LastError();
    std::vector<std::string> names;
    for (Object* o : all.AllAssetObjects()) names.push_back(o->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Zeta.lua", "Alpha.lua", "Beta.lua"}));

    // A second run finds everything cached.
    RestartClient();
    // The restart ends the old client, so the package has to be obtained anew.
    pkg = HostPackage(Base(), false);
    // The version is given directly, without asking the server for it first.
    ASSERT_EQ(Wait(pkg->UpdatePackageManifestAsync(kV1)), EOperationStatus::Succeed);
    EXPECT_EQ(pkg->CreateResourceDownloader(10, 3)->TotalDownloadCount(), 0);
    EXPECT_EQ(Text(pkg, "Default/Lua/Alpha.lua"), "-- alpha v1");
}

// The installed v1 serves as a local source next to the cache, so an update to v2 has to fetch
// only the difference.
TEST_F(PackageHostTest, BuiltinBundlesAreNotDownloadedAndMissingOnesAreNotLocal) {
    InstallBuiltin(v1);
    ResourcePackage* pkg = HostPackage(Base(), true);
    ASSERT_EQ(Wait(pkg->UpdatePackageManifestAsync(kV2, 5)), EOperationStatus::Failed);  // not published yet
    Publish(v2);
    // The same call that failed above now succeeds, so a failed manifest request leaves the
    // package usable.
    ASSERT_EQ(Wait(pkg->UpdatePackageManifestAsync(kV2, 5)), EOperationStatus::Succeed);
    auto d = pkg->CreateResourceDownloader(10, 0);
    // Only bundles whose bytes changed (the Lua, Configs and Extra ones) are fetched.
    EXPECT_EQ(d->TotalDownloadCount(), 3);
    // A synchronous load does not fetch a missing bundle. It fails at once with a reason, and the
    // same address loads after the download below.
    AssetHandle h = pkg->LoadAssetSync<TextAsset>("Default/Extra/new");
    EXPECT_EQ(h.Status(), EOperationStatus::Failed);
    EXPECT_EQ(h.LastError().rfind("bundle not local: ", 0), 0u) << h.LastError();
    EXPECT_EQ(Text(pkg, "Default/UI/icon.png").size() > 0, true);
    d->BeginDownload();
    ASSERT_EQ(Wait(d), EOperationStatus::Succeed) << d->Error();
    EXPECT_EQ(Text(pkg, "Default/Extra/new"), "only in v2");
}

TEST_F(PackageHostTest, OfflineFallbackWhenTheServerIsDown) {
    InstallBuiltin(v1);
    server->Stop();
    ResourcePackage* pkg = HostPackage(Base(), true);
    auto v = pkg->RequestPackageVersionAsync(true, 2);
    ASSERT_EQ(Wait(v), EOperationStatus::Failed);
    EXPECT_NE(v->Error().find("version request failed"), std::string::npos) << v->Error();

    // The play mode is fixed at initialization. To go from host to offline mode the package is
    // destroyed first, which brings its status back to None, and then initialized again.
    ASSERT_EQ(Wait(pkg->DestroyAsync()), EOperationStatus::Succeed);
    EXPECT_EQ(pkg->InitializeStatus(), EOperationStatus::None);
    OfflinePlayModeParameters p;
    p.buildinFileSystemParameters = FileSystemParameters::CreateDefaultBuildinFileSystemParameters();
    ASSERT_EQ(Wait(pkg->InitializeAsync(p)), EOperationStatus::Succeed);
    auto ov = pkg->RequestPackageVersionAsync(true, 60);
    ASSERT_EQ(Wait(ov), EOperationStatus::Succeed);
    // With no server the version comes from the installed content.
    EXPECT_EQ(ov->PackageVersion, kV1);
    ASSERT_EQ(Wait(pkg->UpdatePackageManifestAsync(ov->PackageVersion, 20)), EOperationStatus::Succeed);
    auto d = pkg->CreateResourceDownloader(10, 3, 60);
    EXPECT_EQ(d->TotalDownloadCount(), 0);
    d->BeginDownload();
    // Even with nothing to fetch the downloader does not finish inside BeginDownload. It takes one
    // frame, so code that waits for completion works the same way with an empty list.
    EXPECT_EQ(d->Status(), EOperationStatus::Processing);
    RunFrames(1);
    EXPECT_EQ(d->Status(), EOperationStatus::Succeed);
    EXPECT_EQ(Text(pkg, "Default/Lua/Alpha.lua"), "-- alpha v1");
    ASSERT_EQ(Wait(pkg->ClearCacheBundleFilesAsync()), EOperationStatus::Succeed);  // no-op offline
}

// Each case breaks one server answer for v2 after v1 is cached: the operation fails with a clear error,
// nothing of v2 enters the cache, and v1 stays usable.
TEST_F(PackageHostTest, HostileServerAnswersNeverEnterTheCache) {
    struct Case {
        const char* name;
        // Runs after v2 is published, because several cases overwrite files of that release in the
        // web folder.
        std::function<void(PackageHostTest&)> arrange;
        const char* error;
    };
    const std::string m2 = std::string("Default_") + kV2;
    // Picks a v2 bundle whose file name does not occur in v1. Names follow the content hash, so an
    // unchanged bundle is already cached and would never be requested, and a fault on it would
    // have no effect.
    auto firstNewBundle = [](PackageHostTest& t) {
        std::string err;
        auto m = PackageManifest::Parse(PackageTest::ReadFile(Line(t.v2) / (std::string("Default_") + kV2 + ".json")),
                                        "Default", kV2, err);
        for (const auto& b : m->bundles)
            if (!std::filesystem::exists(Line(t.v1) / b.file)) return b.file;
        return std::string();
    };
    const Case cases[] = {
        {"bad version text",
         [](PackageHostTest& t) { PackageTest::WriteFile(t.www / "android/Default/12.3.0.0/Default.version", "../../etc/passwd\n"); },
         "version text is not valid"},
        {"version text with NUL",
         [](PackageHostTest& t) { PackageTest::WriteFile(t.www / "android/Default/12.3.0.0/Default.version", std::string("4_a\0b", 5)); },
         "version text is not valid"},
        {"manifest hash mismatch",
         [m2](PackageHostTest& t) { t.server->SetFault(t.UrlPath(m2 + ".json"), Net::ContentFault{0, 0, -1, 0, true}); },
         "manifest hash does not match"},
        {"manifest for another package",
         [m2](PackageHostTest& t) {
             auto path = t.www / "android/Default/12.3.0.0" / (m2 + ".json");
             std::string json = PackageTest::ReadFile(path);
             // Nine characters are the word "Default" with both quotes. The .hash file is
             // rewritten below to fit the changed text, so the hash check passes and the package
             // name is what gets refused.
             json.replace(json.find("\"Default\""), 9, "\"Other\"");
             PackageTest::WriteFile(path, json);
             PackageTest::WriteFile(t.www / "android/Default/12.3.0.0" / (m2 + ".hash"), ContentFiles::Sha256Hex(json));
         },
         "expected 'Default'"},
        {"manifest names a path outside the cache",
         [m2](PackageHostTest& t) {
             auto path = t.www / "android/Default/12.3.0.0" / (m2 + ".json");
             std::string json = PackageTest::ReadFile(path);
             // Nine characters are skipped, the length of the searched text, which puts `at` on
             // the first character of the file name.
             auto at = json.find("\"file\": \"") + 9;
             // The new text is exactly as long as the 64 hex digits it replaces: 24 characters of
             // "../", 5 of "tmp/x" and 35 of padding. The ".bundle" ending and the rest of the
             // JSON stay in place.
             json.replace(at, 64, "../../../../../../../../tmp/x" + std::string(35, 'a'));
             PackageTest::WriteFile(path, json);
             PackageTest::WriteFile(t.www / "android/Default/12.3.0.0" / (m2 + ".hash"), ContentFiles::Sha256Hex(json));
         },
         "bundle file name is not valid"},
        {"bundle with a wrong hash",
         [firstNewBundle](PackageHostTest& t) { t.server->SetFault(t.UrlPath(firstNewBundle(t)), Net::ContentFault{0, 0, -1, 0, true}); },
         "SHA-256 does not match"},
        {"truncated bundle",
         [firstNewBundle](PackageHostTest& t) { t.server->SetFault(t.UrlPath(firstNewBundle(t)), Net::ContentFault{0, 0, 20, 0}); },
         "download failed"},
        {"bundle missing",
         [firstNewBundle](PackageHostTest& t) { t.server->SetFault(t.UrlPath(firstNewBundle(t)), Net::ContentFault{404}); },
         "HTTP 404"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestartClient();
        std::error_code ec;
        // Client, cache, web folder and faults are all reset, so each case starts from a clean v1
        // and a failure belongs to that case alone.
        std::filesystem::remove_all(CacheDir(), ec);
        std::filesystem::remove_all(www, ec);
        server->ClearFaults();
        Publish(v1);
        ResourcePackage* pkg = HostPackage(Base(), false);
        ASSERT_EQ(Update(pkg), "");
        // Taken before v2 appears, for the cases that must leave the bundle folder unchanged.
        const auto cachedBefore = Files(CacheDir() / "Bundles");
        Publish(v2);
        c.arrange(*this);
        const std::string err = Update(pkg, 1);
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
        // Nothing of v2 in the cache beyond verified bundles; no stray temp files.
        for (const auto& f : Files(CacheDir() / "Bundles"))
            EXPECT_EQ(ContentFiles::Sha256File(CacheDir() / "Bundles" / f) + (f.size() > 64 ? f.substr(64) : ""), f);
        // These cases fail before any bundle is requested, so the cache must be exactly as before,
        // with only v1's .json and .hash among the manifests. The bundle cases get further and may
        // leave other, verified v2 bundles behind.
        if (std::string(c.name).rfind("manifest", 0) == 0 || std::string(c.name).rfind("bad", 0) == 0 ||
            std::string(c.name).rfind("version", 0) == 0) {
            EXPECT_EQ(Files(CacheDir() / "Manifests").size(), 2u);
            EXPECT_EQ(Files(CacheDir() / "Bundles"), cachedBefore);
        }
        // The last good version still loads, even with the server answering nothing.
        server->SetFault("/*", Net::ContentFault{404});
        ASSERT_EQ(Wait(pkg->UpdatePackageManifestAsync(kV1)), EOperationStatus::Succeed);
        EXPECT_EQ(Text(pkg, "Default/Lua/Alpha.lua"), "-- alpha v1");
    }
}

TEST_F(PackageHostTest, CorruptContainerWithAValidHashFailsTheLoad) {
    // A bundle whose bytes match the manifest but are not a container.
    ResourcePackage* pkg = HostPackage(Base(), false);
    ASSERT_EQ(Update(pkg), "");
    const BundleInfo& b = pkg->ActiveManifest()->bundles[0];
    // The replacement has the same length as the real bundle, so the file size gives nothing away
    // and the failure comes from reading the container. The test counts on the first bundle being
    // the one with the Lua assets.
    PackageTest::WriteFile(CacheDir() / "Bundles" / b.file, std::string(static_cast<size_t>(b.size), 'x'));
    AssetHandle h = pkg->LoadAllAssetsSync(pkg->GetAssetInfos("Lua").front().address);
    EXPECT_EQ(h.Status(), EOperationStatus::Failed);
    EXPECT_EQ(h.LastError(), "corrupt bundle");
}

TEST_F(PackageHostTest, ADownloadKilledMidwayResumesNextRun) {
    ResourcePackage* pkg = HostPackage(Base(), false);
    auto v = pkg->RequestPackageVersionAsync();
    ASSERT_EQ(Wait(v), EOperationStatus::Succeed);
    ASSERT_EQ(Wait(pkg->UpdatePackageManifestAsync(v->PackageVersion)), EOperationStatus::Succeed);
    // The largest bundle stalls after 100 bytes; the run is killed while it hangs.
    BundleInfo big = pkg->ActiveManifest()->bundles[0];
    for (const auto& b : pkg->ActiveManifest()->bundles)
        if (b.size > big.size) big = b;
    // The bundle must be well over 100 bytes for a part file of 100 bytes to be a real fragment.
    ASSERT_GT(big.size, 200);
    server->SetFault(UrlPath(big.file), Net::ContentFault{0, 0, 100, 30});
    auto d = pkg->CreateResourceDownloader(10, 3, 60);
    d->BeginDownload();
    const auto part = CacheDir() / "Temp" / (big.file + ".part");
    // Waits until all other bundles are done and the part file has reached 100 bytes. Stopping
    // earlier would leave more than one bundle for the second run and break the counts below.
    ASSERT_TRUE(Pump([&] {
        return d->CurrentDownloadCount() == d->TotalDownloadCount() - 1 && ContentFiles::FileSize(part) == 100;
    }));
    RestartClient();  // the process dies
    EXPECT_FALSE(std::filesystem::exists(CacheDir() / "Bundles" / big.file));
    EXPECT_EQ(ContentFiles::FileSize(part), 100);

    server->ClearFaults();
    // The log now holds only what the second run asks for. The single entry expected below also
    // shows that the manifest came from the cache without a request.
    server->ClearLog();
    pkg = HostPackage(Base(), false);
    ASSERT_EQ(Wait(pkg->UpdatePackageManifestAsync(kV1)), EOperationStatus::Succeed);
    auto d2 = pkg->CreateResourceDownloader(10, 3, 60);
    EXPECT_EQ(d2->TotalDownloadCount(), 1);
    d2->BeginDownload();
    ASSERT_EQ(Wait(d2), EOperationStatus::Succeed) << d2->Error();
    ASSERT_EQ(server->Log().size(), 1u);
    // The 100 bytes on disk are offsets 0 to 99, so the request starts at 100.
    EXPECT_EQ(server->Log()[0].range, "bytes=100-");
    // The hash covers the old fragment and the new remainder together, so it would catch a gap or
    // an overlap where they join.
    EXPECT_EQ(ContentFiles::Sha256File(CacheDir() / "Bundles" / big.file), big.sha256);
    EXPECT_FALSE(std::filesystem::exists(part));
}

TEST_F(PackageHostTest, ClearCacheRemovesWhatTheCurrentManifestNoLongerNamesAfterASuccessfulUpdateOnly) {
    ResourcePackage* pkg = HostPackage(Base(), false);
    ASSERT_EQ(Update(pkg), "");
    const auto before = Files(CacheDir() / "Bundles");
    Publish(v2);
    // A failed update leaves v2 incomplete: clearing now would take v1's files, so nothing goes.
    for (const auto& f : Files(Line(v2)))
        if (f.size() > 64 && f.substr(64) == ".bundle") server->SetFault(UrlPath(f), Net::ContentFault{404});
    EXPECT_NE(Update(pkg, 0).find("download"), std::string::npos);
    auto refused = pkg->ClearCacheBundleFilesAsync();
    ASSERT_EQ(Wait(refused), EOperationStatus::Failed);
    EXPECT_NE(refused->Error().find("not complete"), std::string::npos);
    // A refused clear must not have removed anything, not even part of the list.
    EXPECT_EQ(Files(CacheDir() / "Bundles"), before);
    server->ClearFaults();
    ASSERT_EQ(Update(pkg), "");
    PackageTest::WriteFile(CacheDir() / "Temp" / "stale.part", "x");
    ASSERT_EQ(Wait(pkg->ClearCacheBundleFilesAsync()), EOperationStatus::Succeed);
    std::set<std::string> named;
    for (const auto& b : pkg->ActiveManifest()->bundles) named.insert(b.file);
    const auto after = Files(CacheDir() / "Bundles");
    // Compared as sets, so this demands that every bundle named by v2 is present and that nothing
    // else is left.
    EXPECT_EQ(std::set<std::string>(after.begin(), after.end()), named);
    EXPECT_TRUE(Files(CacheDir() / "Temp").empty());
    int kept = 0;
    for (const auto& f : before) kept += named.count(f) > 0;
    // Guards the setup: if v1 and v2 shared no bundle, the test would say nothing about keeping
    // unchanged files.
    EXPECT_GT(kept, 0);  // unchanged bundles stay
    EXPECT_EQ(Text(pkg, "Default/Extra/new"), "only in v2");
}

}  // namespace

namespace {

TEST_F(PackageHostTest, ClearCacheKeepsTheFilesOfTheVersionsItIsToldToKeep) {
    ResourcePackage* pkg = HostPackage(Base(), false);
    ASSERT_EQ(Update(pkg), "");
    const auto v1Files = Files(CacheDir() / "Bundles");
    Publish(v2);
    ASSERT_EQ(Update(pkg), "");
    // The current version comes first and the older one after it.
    EXPECT_EQ(pkg->CachedVersions(), (std::vector<std::string>{kV2, kV1}));
    // v1 is still the version on record: none of its files go.
    ASSERT_EQ(Wait(pkg->ClearCacheBundleFilesAsync(EFileClearMode::ClearUnusedBundleFiles, {kV1})), EOperationStatus::Succeed);
    const auto kept = Files(CacheDir() / "Bundles");
    // `kept` may also hold v2's bundles, so each v1 file is looked up instead of comparing the
    // lists.
    for (const auto& f : v1Files) EXPECT_TRUE(std::find(kept.begin(), kept.end(), f) != kept.end()) << f;
    ASSERT_EQ(Wait(pkg->ClearCacheBundleFilesAsync()), EOperationStatus::Succeed);
    // Without a list of versions to keep, the bundles that only v1 used go, so the count must
    // drop.
    EXPECT_LT(Files(CacheDir() / "Bundles").size(), kept.size());
    // The active version must still be complete after both clears.
    EXPECT_EQ(pkg->MissingBundleCount(), 0u);
}

}  // namespace
