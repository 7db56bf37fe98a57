// Editor simulation, offline play, handles and their reference counts, unload and destroy.
#include "PackageTestSupport.h"

#include "platform/assets/SceneManager.h"
#include "platform/assets/TemplateAsset.h"
#include "platform/assets/TextAsset.h"
#include "platform/package/ContentFiles.h"
#include "platform/package/PackageAssets.h"

using namespace Engine;
using namespace Engine::Package;
using PackageTest::PackageFixture;

namespace {

// Each test begins with source tree "a" already written and built at kV1, so out is a finished
// build. Editor runs a package straight on a source tree, while Offline runs one on the built
// files copied below dataPath. Tests that add source files after SetUp must either build again or
// use Editor.
class PackageLocalTest : public PackageFixture {
protected:
    void SetUp() override {
        // The base SetUp has to run first, because it creates the content folder that Src and
        // Build use.
        PackageFixture::SetUp();
        PackageTest::WriteDefaultSource(Src("a"), "v1");
        out = Build("a", kV1);
    }
    // Makes no assertion about the result, because one test passes a folder that does not exist
    // and expects failure. The package is returned even then, and the finished operation stays in
    // lastInit for the caller to check. The manifest is not loaded here, so callers still have to
    // run UpdatePackageManifestAsync before loading assets.
    ResourcePackage* Editor(const std::string& name, const std::filesystem::path& root) {
        auto* pkg = PackageManager::CreatePackage(name);
        EditorSimulateModeParameters p;
        p.editorFileSystemParameters = FileSystemParameters::CreateDefaultEditorFileSystemParameters(
            EditorSimulateModeHelper::SimulateBuild(name, root).packageRootDirectory);
        lastInit = pkg->InitializeAsync(p);
        Wait(lastInit);
        return pkg;
    }
    // Returns a package with the kV1 manifest active, ready for loads. It can be called twice in
    // one test: the copy overwrites existing files and CreatePackage gives back the same object
    // for the same name.
    ResourcePackage* Offline() {
        InstallBuiltin(out);
        auto* pkg = PackageManager::CreatePackage("Default");
        OfflinePlayModeParameters p;
        p.buildinFileSystemParameters = FileSystemParameters::CreateDefaultBuildinFileSystemParameters();
        EXPECT_EQ(Wait(pkg->InitializeAsync(p)), EOperationStatus::Succeed);
        EXPECT_EQ(Wait(pkg->UpdatePackageManifestAsync(kV1)), EOperationStatus::Succeed);
        return pkg;
    }
    // Root of the build made in SetUp; InstallBuiltin reads its BuiltinContent folder and Line
    // points into its server tree.
    std::filesystem::path out;
    // Kept so that a test can read the status and error of the most recent Editor call; a second
    // call replaces it.
    std::shared_ptr<AsyncOperationBase> lastInit;
};

// Runs the same source tree through the simulated and the packed route and compares the two
// manifests, so that what works in the editor resolves the same way in a build.
TEST_F(PackageLocalTest, EditorModeGivesTheAddressesAndOrderOfThePackedManifest) {
    ResourcePackage* pkg = Editor("Default", Src("a"));
    ASSERT_EQ(lastInit->Status(), EOperationStatus::Succeed) << lastInit->Error();
    auto v = pkg->RequestPackageVersionAsync();
    ASSERT_EQ(Wait(v), EOperationStatus::Succeed);
    EXPECT_EQ(v->PackageVersion, "Simulate");
    ASSERT_EQ(Wait(pkg->UpdatePackageManifestAsync(v->PackageVersion)), EOperationStatus::Succeed);
    // Editor mode reads the source files directly, so even with a manifest active nothing is left
    // to download.
    EXPECT_EQ(pkg->CreateResourceDownloader(10, 3)->TotalDownloadCount(), 0);

    std::string err;
    // The manifest file is named after package and version, joined by an underscore, in the
    // version folder of the server tree.
    auto packed = PackageManifest::Parse(PackageTest::ReadFile(Line(out) / (std::string("Default_") + kV1 + ".json")),
                                         "Default", kV1, err);
    ASSERT_TRUE(packed) << err;
    const auto& sim = pkg->ActiveManifest()->assets;
    // Has to stop the test on a mismatch, since the loop below indexes both lists with the same i.
    ASSERT_EQ(sim.size(), packed->assets.size());
    // Comparing by index checks the order as well as the content; the same assets in another order
    // would fail.
    for (size_t i = 0; i < sim.size(); ++i) {
        EXPECT_EQ(sim[i].address, packed->assets[i].address);
        EXPECT_EQ(sim[i].path, packed->assets[i].path);
        EXPECT_EQ(sim[i].type, packed->assets[i].type);
        EXPECT_EQ(sim[i].bundle, packed->assets[i].bundle);
        EXPECT_EQ(sim[i].tags, packed->assets[i].tags);
    }
    // Loading all through one location returns every asset of the bundle that holds it, not just
    // Alpha. The "order" entry in bundles.json puts Zeta first, then Alpha and Beta follow. Beta
    // lies in Lua/Sub but belongs to the same bundle. Names lose only the last extension, so
    // Zeta.lua.txt becomes Zeta.lua.
    AssetHandle all = pkg->LoadAllAssetsSync("Default/Lua/Alpha.lua");
    std::vector<std::string> names;
    for (Object* o : all.AllAssetObjects()) names.push_back(o->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Zeta.lua", "Alpha.lua", "Beta.lua"}));
    AssetHandle sprite = pkg->LoadAssetSync<Sprite>("Default/UI/icon");
    ASSERT_NE(sprite.AssetObject<Sprite>(), nullptr) << sprite.LastError();
    ASSERT_EQ(Wait(pkg->ClearCacheBundleFilesAsync()), EOperationStatus::Succeed);

    // SimulateBuild is given a missing folder here; the failure is reported by the initialize
    // operation, and the package object still exists with its own Failed status.
    ResourcePackage* missing = Editor("Nope", content->path() / "no-such-folder");
    EXPECT_EQ(lastInit->Status(), EOperationStatus::Failed);
    EXPECT_EQ(missing->InitializeStatus(), EOperationStatus::Failed);
    EXPECT_NE(lastInit->Error().find("not found"), std::string::npos);
}

// Scripts can be edited while the game runs: code that already holds a TextAsset pointer must see
// the new text without loading again.
TEST_F(PackageLocalTest, EditorRefreshPutsTheNewTextIntoTheLoadedObjects) {
    ResourcePackage* pkg = Editor("Default", Src("a"));
    auto v = pkg->RequestPackageVersionAsync();
    ASSERT_EQ(Wait(v), EOperationStatus::Succeed);
    ASSERT_EQ(Wait(pkg->UpdatePackageManifestAsync(v->PackageVersion)), EOperationStatus::Succeed);
    AssetHandle all = pkg->LoadAllAssetsSync("Default/Lua/Alpha.lua");
    AssetHandle one = pkg->LoadAssetSync<TextAsset>("Default/Lua/Alpha.lua");
    // Index 1 is Alpha and index 2 is Beta, by the Zeta, Alpha, Beta order of the bundle.
    auto* fromAll = dynamic_cast<TextAsset*>(all.AllAssetObjects()[1]);
    auto* alone = one.AssetObject<TextAsset>();
    ASSERT_TRUE(fromAll && alone);
    auto* beta = dynamic_cast<TextAsset*>(all.AllAssetObjects()[2]);
    PackageTest::WriteFile(Src("a") / "Lua/Alpha.lua.txt", "-- alpha v2");
    // The path takes a detour through ".." on purpose, so it must be normalised before it is
    // matched to an asset. The result 2 fits the two loads holding Alpha, the whole-bundle one and
    // the single one.
    EXPECT_EQ(pkg->RefreshEditorText(Src("a") / "Lua/../Lua/Alpha.lua.txt"), 2);
    // The same objects hold the new text; the other scripts keep theirs.
    EXPECT_EQ(fromAll->text(), "-- alpha v2");
    EXPECT_EQ(alone->text(), "-- alpha v2");
    EXPECT_EQ(beta->text(), "-- beta");
    EXPECT_EQ(one.AssetObject<TextAsset>(), alone);
    // Not an asset of the package.
    EXPECT_EQ(pkg->RefreshEditorText(Src("a") / "Lua/Nope.lua.txt"), -1);
}

TEST_F(PackageLocalTest, RawPackagesGiveFilePathsWithTheirExtension) {
    // The folder name is ResourceAsset followed by the package name, whereas plain ResourceAsset
    // from Src is the Default package. Both lie under src-a, so one build packs both.
    auto rawSrc = content->path() / "src-a" / "ResourceAssetZiveVazo_Raw";
    PackageTest::WriteFile(rawSrc / "bundles.json", R"({"raw":true})");
    PackageTest::WriteFile(rawSrc / "Video/intro.mp4", "not really a video");
    // SetUp built "a" before the raw folder existed, so it has to be built again. The result goes
    // to the same out-a folder that out names.
    auto out2 = Build("a", kV1);
    std::filesystem::create_directories(world->app().dataPath);
    std::filesystem::copy(out2 / "BuiltinContent", std::filesystem::path(world->app().dataPath) / "BuiltinContent",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    auto* raw = PackageManager::CreatePackage("ZiveVazo_Raw");
    OfflinePlayModeParameters p;
    p.buildinFileSystemParameters = FileSystemParameters::CreateDefaultBuildinFileSystemParameters();
    // With this parameter set, the path handed out for a raw file ends in the source extension,
    // .mp4 here, as the check below requires.
    p.buildinFileSystemParameters->AddParameter("APPEND_FILE_EXTENSION", true);
    ASSERT_EQ(Wait(raw->InitializeAsync(p)), EOperationStatus::Succeed);
    ASSERT_EQ(Wait(raw->UpdatePackageManifestAsync(kV1)), EOperationStatus::Succeed);
    AssetHandle h = raw->LoadRawFileSync("ZiveVazo_Raw/Video/intro.mp4");
    ASSERT_EQ(h.Status(), EOperationStatus::Succeed) << h.LastError();
    EXPECT_EQ(std::filesystem::path(h.GetRawFilePath()).extension(), ".mp4");
    EXPECT_EQ(h.GetRawFileText(), "not really a video");
    // An ordinary asset load, here with the address written without its extension, fails in the
    // raw package.
    EXPECT_EQ(raw->LoadAssetSync("ZiveVazo_Raw/Video/intro").Status(), EOperationStatus::Failed);

    ResourcePackage* pkg = Offline();
    // The reverse case: a script in a normal package cannot be fetched as a raw file.
    EXPECT_EQ(pkg->LoadRawFileSync("Default/Lua/Alpha.lua").Status(), EOperationStatus::Failed);
}

TEST_F(PackageLocalTest, HandlesCountReferencesAndUnloadFreesOnlyUnusedLoads) {
    ResourcePackage* pkg = Offline();
    AssetHandle a = pkg->LoadAssetSync<TextAsset>("Default/Lua/Alpha.lua");
    AssetHandle b = pkg->LoadAssetSync<TextAsset>("Default/Lua/Alpha.lua");
    AssetHandle c = pkg->LoadAssetSync<TextAsset>("Default/Configs/appConfigs");
    ASSERT_EQ(a.Status(), EOperationStatus::Succeed);
    EXPECT_EQ(a.AssetObject(), b.AssetObject());  // one load per location
    EXPECT_EQ(pkg->RefCount("Default/Lua/Alpha.lua"), 2);
    // A Ref follows an object without keeping it alive and tests false once the object is
    // destroyed. Raw pointers could not be checked after an unload.
    Ref<Object> alpha(a.AssetObject()), config(c.AssetObject());

    a.Release();
    a.Release();  // a second release of the same handle does nothing
    // Two loads gave a count of 2; the double release of a takes off one, leaving the reference of
    // b. If the second call counted too, the object would be freed while b still uses it.
    EXPECT_EQ(pkg->RefCount("Default/Lua/Alpha.lua"), 1);
    c.Release();
    ASSERT_EQ(Wait(pkg->UnloadUnusedAssetsAsync()), EOperationStatus::Succeed);
    EXPECT_TRUE(alpha);    // still held by b
    EXPECT_FALSE(config);  // unloaded
    // The bundle with Alpha stays loaded because of b, while the one with appConfigs went along
    // with its only asset.
    EXPECT_EQ(pkg->LoadedBundleCount(), 1u);
    b.Release();
    ASSERT_EQ(Wait(pkg->UnloadUnusedAssetsAsync()), EOperationStatus::Succeed);
    EXPECT_FALSE(alpha);
    EXPECT_EQ(pkg->ProviderCount(), 0u);
    EXPECT_EQ(pkg->LoadedBundleCount(), 0u);

    // Unload all: live handles go invalid; releasing them does nothing.
    AssetHandle d = pkg->LoadAssetSync<TextAsset>("Default/Lua/Alpha.lua");
    ASSERT_NE(d.AssetObject(), nullptr);
    // Unlike UnloadUnusedAssetsAsync, this ignores reference counts: d still holds its reference,
    // yet its object is gone afterwards.
    ASSERT_EQ(Wait(pkg->UnloadAllAssetsAsync()), EOperationStatus::Succeed);
    EXPECT_FALSE(d.IsValid());
    EXPECT_EQ(d.AssetObject(), nullptr);
    d.Release();

    // A failed load is not kept: the next call starts afresh.
    AssetHandle bad = pkg->LoadAssetSync("Default/Nope");
    EXPECT_EQ(bad.Status(), EOperationStatus::Failed);
    EXPECT_EQ(bad.LastError(), "asset not found: Default/Nope");
    AssetHandle again = pkg->LoadAssetSync("Default/Nope");
    EXPECT_EQ(again.Status(), EOperationStatus::Failed);
    // The handle bad was not released; starting the second load discarded the failed one it
    // pointed to. Read the status and error of a failed handle before asking for the same location
    // again.
    EXPECT_FALSE(bad.IsValid());
}

TEST_F(PackageLocalTest, AsyncLoadsEndInALaterTickAndASyncLoadWins) {
    ResourcePackage* pkg = Offline();
    AssetHandle h = pkg->LoadAssetAsync<TextAsset>("Default/Lua/Alpha.lua");
    // An async load is not finished when the call returns, so callers can rely on at least one
    // tick before completion.
    EXPECT_EQ(h.Status(), EOperationStatus::Processing);
    EXPECT_TRUE(h.keepWaiting());
    RunFrames(1);
    EXPECT_EQ(h.Status(), EOperationStatus::Succeed);
    EXPECT_EQ(h.AssetObject<TextAsset>()->text(), "-- alpha v1");

    AssetHandle slow = pkg->LoadAssetAsync<TextAsset>("Default/Lua/Sub/Beta.lua");
    // No frame runs between these two calls. The sync load finishes the pending async load of the
    // same location instead of making a second object, so both handles succeed at once.
    AssetHandle now = pkg->LoadAssetSync<TextAsset>("Default/Lua/Sub/Beta.lua");
    EXPECT_EQ(now.Status(), EOperationStatus::Succeed);
    EXPECT_EQ(slow.Status(), EOperationStatus::Succeed);
    EXPECT_EQ(slow.AssetObject(), now.AssetObject());
    bool resumed = false;
    // A callback added after completion runs immediately, inside OnCompleted; otherwise code that
    // starts waiting too late would hang.
    slow.Completion().OnCompleted([&] { resumed = true; });
    EXPECT_TRUE(resumed);
}

TEST_F(PackageLocalTest, DestroyReturnsThePackageToUninitialisedAndItCanStartAgain) {
    ResourcePackage* pkg = Offline();
    AssetHandle h = pkg->LoadAssetSync<TextAsset>("Default/Lua/Alpha.lua");
    // Initializing a running package is refused and reported through the operation. The package
    // has to be destroyed first.
    auto again = pkg->InitializeAsync(OfflinePlayModeParameters{});
    EXPECT_EQ(Wait(again), EOperationStatus::Failed);
    ASSERT_EQ(Wait(pkg->DestroyAsync()), EOperationStatus::Succeed);
    EXPECT_EQ(pkg->InitializeStatus(), EOperationStatus::None);
    EXPECT_EQ(pkg->GetPackageVersion(), "");
    EXPECT_FALSE(h.IsValid());
    h.Release();
    // A load on a destroyed package still returns a handle, which carries the error, so callers
    // need not test for a missing handle.
    EXPECT_EQ(pkg->LoadAssetSync("Default/Lua/Alpha.lua").LastError(), "package not ready: Default");
    EXPECT_EQ(PackageManager::CreatePackage("Default"), pkg);  // same object for the run
    // Runs the whole start sequence again on the same object, so pointers to the package kept
    // across a destroy stay usable.
    ResourcePackage* back = Offline();
    EXPECT_EQ(back, pkg);
    EXPECT_EQ(pkg->LoadAssetSync<TextAsset>("Default/Lua/Alpha.lua").AssetObject<TextAsset>()->text(), "-- alpha v1");
}

TEST_F(PackageLocalTest, OfflineRejectsADamagedBuiltinCopy) {
    InstallBuiltin(out);
    const auto dir = std::filesystem::path(world->app().dataPath) / "BuiltinContent/Default";
    // Replaces the hash stored beside the manifest so that the two no longer agree.
    PackageTest::WriteFile(dir / (std::string("Default_") + kV1 + ".hash"), std::string(64, '0'));
    auto* pkg = PackageManager::CreatePackage("Default");
    OfflinePlayModeParameters p;
    p.buildinFileSystemParameters = FileSystemParameters::CreateDefaultBuildinFileSystemParameters();
    // Initializing still succeeds, because the manifest and its hash are compared only when the
    // manifest is updated to a version.
    ASSERT_EQ(Wait(pkg->InitializeAsync(p)), EOperationStatus::Succeed);
    auto m = pkg->UpdatePackageManifestAsync(kV1);
    ASSERT_EQ(Wait(m), EOperationStatus::Failed);
    EXPECT_NE(m->Error().find("hash does not match"), std::string::npos);
    // The version becomes part of file names such as Default_<version>.hash, so one containing a
    // path is rejected.
    auto bad = pkg->UpdatePackageManifestAsync("../x");
    ASSERT_EQ(Wait(bad), EOperationStatus::Failed);
    EXPECT_NE(bad->Error().find("not valid"), std::string::npos);
}

TEST_F(PackageLocalTest, ScenesSubAssetsAndTemplateReferences) {
    // These files are written after the build in SetUp but before Editor is called, which reads
    // the source tree, so no new build is needed.
    PackageTest::WriteFile(Src("a") / "SceneStreamed/Main.scene.json",
                           R"({"format":1,"roots":[{"id":1,"name":"Root","transform":{"id":2}}]})");
    // Has a format but no root, unlike the Login template of the default source, so it cannot be
    // turned into a template.
    PackageTest::WriteFile(Src("a") / "UIWindow/Broken.prefab.json", R"({"format":1})");
    ResourcePackage* pkg = Editor("Default", Src("a"));
    ASSERT_EQ(Wait(pkg->UpdatePackageManifestAsync("Simulate")), EOperationStatus::Succeed);

    AssetHandle scene = pkg->LoadSceneAsync("Default/SceneStreamed/Main");
    // Scene loads finish over several ticks and give a handle rather than a shared operation, so
    // Pump is used in place of Wait.
    ASSERT_TRUE(Pump([&] { return scene.IsDone(); }));
    ASSERT_EQ(scene.Status(), EOperationStatus::Succeed) << scene.LastError();
    EXPECT_EQ(scene.SceneName(), "Main");
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Main");
    ASSERT_EQ(SceneManager::GetActiveScene().rootCount(), 1);
    // The kind of asset is checked by the load itself; the wrong kind ends the handle with an
    // error.
    AssetHandle notScene = pkg->LoadSceneAsync("Default/Lua/Alpha.lua");
    ASSERT_TRUE(Pump([&] { return notScene.IsDone(); }));
    EXPECT_EQ(notScene.LastError(), "not a scene: Default/Lua/Alpha.lua");

    AssetHandle subs = pkg->LoadSubAssetsSync("Default/UI/icon");
    // One image yields two objects in fixed order: the texture first, then its sprite.
    ASSERT_EQ(subs.AllAssetObjects().size(), 2u);
    EXPECT_NE(dynamic_cast<Texture2D*>(subs.AllAssetObjects()[0]), nullptr);
    EXPECT_NE(dynamic_cast<Sprite*>(subs.AllAssetObjects()[1]), nullptr);

    LogCapture logs;
    AssetHandle broken = pkg->LoadAssetSync<TemplateAsset>("Default/UIWindow/Broken");
    EXPECT_EQ(broken.Status(), EOperationStatus::Failed);
    EXPECT_FALSE(broken.LastError().empty());
}

TEST_F(PackageLocalTest, PlainHttpIsRefusedOffLoopback) {
    auto* pkg = PackageManager::CreatePackage("Remote");
    HostPlayModeParameters p;
    p.cacheFileSystemParameters = FileSystemParameters::CreateDefaultCacheFileSystemParameters(
        std::make_shared<FixedRemoteServices>("http://cdn.example.com/a", "http://cdn.example.com/a"));
    // Initialize succeeds with these addresses; the scheme is refused at the first request, here
    // the one for the version.
    ASSERT_EQ(Wait(pkg->InitializeAsync(p)), EOperationStatus::Succeed);
    auto v = pkg->RequestPackageVersionAsync();
    ASSERT_EQ(Wait(v), EOperationStatus::Failed);
    EXPECT_NE(v->Error().find("must be https"), std::string::npos) << v->Error();
}

TEST_F(PackageLocalTest, OperationsRespectTheTimeSlice) {
    // Reads the default before the test changes it, so this line has to stay ahead of the setter.
    EXPECT_EQ(PackageManager::OperationSystemMaxTimeSlice(), 30);
    ResourcePackage* pkg = Offline();
    PackageManager::SetOperationSystemMaxTimeSlice(10);
    std::vector<AssetHandle> handles;
    // All three handles name one location and so share a single load, which one frame completes
    // even with the smaller slice.
    for (int i = 0; i < 3; ++i) handles.push_back(pkg->LoadAssetAsync("Default/Lua/Alpha.lua"));
    RunFrames(1);
    for (auto& h : handles) EXPECT_EQ(h.Status(), EOperationStatus::Succeed);
}

}  // namespace
