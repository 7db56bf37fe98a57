// The script bundle into the real class host, the waitable operations and the current-package switch.
#include "ContentFixture.h"

#include "BaseFrame/FileSystem/ScriptAssemblyLoader.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Debug.h"
#include "platform/package/ContentFiles.h"

#include <nlohmann/json.hpp>

using namespace Tarvik;
using Engine::Package::EOperationStatus;
using FsTest::ContentFixture;

namespace {

// Scripts a test adds must be written before it calls Prepare, because Prepare packs the source
// tree and downloads the result in one go. Prepare stops short of setting up Lua, so each test
// chooses how the scripts get loaded.
class ScriptsTest : public ContentFixture {
public:
    // The order is fixed: sources, then packing, then the registry, then the download, each step
    // working on what the one before produced. A failed ASSERT in here returns from Prepare only,
    // and the calling test carries on.
    void Prepare(bool withError) {
        WriteDefault();
        // This script has no text. The loader has to report it and go on to the next one.
        FsTest::WriteFile(src / "ResourceAsset/Lua/Empty.lua.txt", "");
        // Bad sorts before Lobby and Login, so its error must leave those two unloaded. It opens
        // with the same class line as the good scripts and fails only when it runs.
        if (withError) FsTest::WriteFile(src / "ResourceAsset/Lua/Bad.lua.txt", "---@class Bad\nBad = {}\nerror('boom')");
        // SwitchTest returns to the default package by loading this scene from it.
        FsTest::WriteFile(src / "ResourceAsset/Scenes/Main.scene.json",
                          R"({"format":1,"roots":[{"id":1,"name":"Root","transform":{"id":2}}]})");
        WritePackage("P");
        WritePackage("Q");
        Pack();
        InitRegistry();
        RunRoutine(Fs().GetDefaultDLC()->UpdateAsset());
        ASSERT_TRUE(Fs().GetDefaultDLC()->IsFileComplete());
    }
    // Scripts append their own name and a comma to the Lua global `order` as they run, so the
    // string shows the sequence as well as any script that ran twice. The fallback covers the time
    // before the first script, when the global is nil.
    std::string Order() { return Lua().Eval<std::string>("return order or ''", "test"); }
};

TEST_F(ScriptsTest, DefaultSetUpLoadsEveryScriptInBundleOrder) {
    Prepare(false);
    Engine::LogCapture log;
    Await(Fs().SetUpDefaultDLCEnv());
    auto def = Fs().GetDefaultDLC();
    EXPECT_TRUE(def->HasInitiated());
    EXPECT_TRUE(def->mLuaLoaded);
    EXPECT_EQ(Order(), "Base,Lobby,Login,");  // explicit base first, then path order; the empty text skipped
    EXPECT_TRUE(Lua().Eval<bool>("return Login ~= nil and Lobby ~= nil", "test"));
    EXPECT_TRUE(log.Contains("empty lua file: Empty.lua", Engine::LogType::Error));
    EXPECT_TRUE(log.Contains("Start Load Lua", Engine::LogType::Error));
    EXPECT_TRUE(log.Contains("End Load Lua", Engine::LogType::Error));
    EXPECT_EQ(def->Package()->All.size(), 1u);

    // The capture is emptied so that the two messages below can only come from the repeated calls.
    log.Clear();
    Await(def->SetUpLua());
    EXPECT_TRUE(log.Contains("尝试多次加载同一Lua", Engine::LogType::Error));
    // A repeated SetUpEnv is logged as an error yet still gives true, since the package is already
    // set up.
    EXPECT_TRUE(Await(def->SetUpEnv()));
    EXPECT_TRUE(log.Contains("尝试多次加载同一DLC", Engine::LogType::Error));
    // A second run of the scripts would have made this "Base,Lobby,Login,Base,Lobby,Login,".
    EXPECT_EQ(Order(), "Base,Lobby,Login,");
}

TEST_F(ScriptsTest, AttachedRootScriptsLoadWithTheDefaultOnes) {
    FsTest::WriteFile(src / "ResourceAssetA/Lua/Extra.lua.txt",
                      "---@class Extra : Base\nExtra = {}\norder = (order or '') .. 'Extra,'");
    Prepare(false);
    Await(Fs().SetUpDefaultDLCEnv());
    // Extra would come before Lobby if all paths were sorted together. It comes last because the
    // default root's scripts run before those of the attached root.
    EXPECT_EQ(Order(), "Base,Lobby,Login,Extra,");
    EXPECT_TRUE(Lua().Eval<bool>("return Extra ~= nil", "test"));
}

// A class script saved with a UTF-8 byte-order mark is still a class script.
TEST_F(ScriptsTest, ScriptWithAByteOrderMarkIsAClass) {
    // The three mark bytes sit right before the class line, so a plain comparison with the start
    // of the text would miss it. The hex escape ends at the first dash, which is no hex digit.
    FsTest::WriteFile(src / "ResourceAsset/Lua/Marked.lua.txt",
                      "\xEF\xBB\xBF---@class Marked : Base\nMarked = {}\norder = (order or '') .. 'Marked,'");
    Prepare(false);
    Engine::LogCapture log;
    Await(Fs().SetUpDefaultDLCEnv());
    EXPECT_EQ(Order(), "Base,Lobby,Login,Marked,") << log.Dump();
    EXPECT_TRUE(Lua().Eval<bool>("return GetClass('Marked') ~= nil", "test"));
}

// A manifest that tags assets of two bundles "Lua" (not one `hub pack` writes): the first one's bundle loads, logged.
TEST_F(ScriptsTest, SecondScriptBundleInAManifestIsAnError) {
    // Prepare is not used here because the manifest has to be edited between packing and
    // InitRegistry.
    WriteDefault();
    Pack();
    const auto dir = www / "android/Default/12.3.0.0";
    const auto manifest = dir / (std::string("Default_") + kV1 + ".json");
    std::ifstream in(manifest, std::ios::binary);
    auto j = nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
    // The script bundle's assets keep their tag and appConfigs gains it, which makes two bundles
    // with tagged assets.
    for (auto& a : j["assets"])
        if (a["address"] == "Default/Configs/appConfigs") a["tags"] = {"Lua"};
    FsTest::WriteFile(manifest, j.dump());
    // The digest is taken from the same dump that was written above. The edited manifest no longer
    // matches the one stored by the pack, so both files have to change together.
    FsTest::WriteFile(dir / (std::string("Default_") + kV1 + ".hash"), Engine::Package::ContentFiles::Sha256Hex(j.dump()));
    InitRegistry();
    RunRoutine(Fs().GetDefaultDLC()->UpdateAsset());
    Engine::LogCapture log;
    Await(Fs().SetUpDefaultDLCEnv());
    // The full script list shows that the script bundle was the one chosen and that the error did
    // not stop the loading.
    EXPECT_EQ(Order(), "Base,Lobby,Login,");
    EXPECT_TRUE(log.Contains("assets tagged \"Lua\" in 2 bundles", Engine::LogType::Error)) << log.Dump();
}

TEST_F(ScriptsTest, ScriptErrorStopsTheLoopAndReachesTheCaller) {
    Prepare(true);
    Engine::LogCapture log;
    auto def = Fs().GetDefaultDLC();
    // The environment is set up separately, so that the fault checked below can only come from the
    // script step.
    ASSERT_TRUE(Await(def->SetUpEnv()));
    // The task is kept and pumped to its end, so that its faulted state can be read directly.
    auto t = def->SetUpLua();
    ASSERT_TRUE(Pump([&] { return t.IsCompleted(); }));
    EXPECT_TRUE(t.IsFaulted());
    EXPECT_FALSE(def->mLuaLoaded);
    EXPECT_TRUE(log.Contains("载入lua代码文件时错误Bad.lua", Engine::LogType::Error));
    EXPECT_EQ(Order(), "Base,");  // Lobby and Login come after Bad and are not loaded

    // The waitable form ends too, and passes the failure on.
    auto op = std::make_shared<SetUpLuaOperation>(def.get());
    auto opTask = op->Start();
    // Two ends are checked: Wait returns once the operation stops asking to be waited for, and the
    // task from Start carries the fault.
    Wait(*op);
    ASSERT_TRUE(Pump([&] { return opTask.IsCompleted(); }));
    EXPECT_TRUE(opTask.IsFaulted());
}

// WriteDefault is left out, so the default package holds just the table written below and no
// script.
TEST_F(ScriptsTest, LuaBundleWithoutTaggedAssetFails) {
    WritePackage("P");
    FsTest::WriteFile(src / "ResourceAsset/Configs/appConfigs.txt", "id\tResVersion\n1\t2\n");
    Pack();
    InitRegistry();
    auto def = Fs().GetDefaultDLC();
    RunRoutine(def->UpdateAsset());
    auto t = def->SetUpLua();
    ASSERT_TRUE(Pump([&] { return t.IsCompleted(); }));
    EXPECT_TRUE(t.IsFaulted());
    EXPECT_FALSE(def->mLuaLoaded);
    // The table is still readable and gives 2 from its ResVersion column, so the failure is
    // confined to the scripts and the package itself works.
    EXPECT_EQ(def->ReadResVersion(), 2);
}

// Tests here leave package P for the default one and look at what P still holds. Whether it is
// released depends on the age of the stamp stored under "dlctimeP", measured against a fixed
// clock.
class SwitchTest : public ScriptsTest {
public:
    // This is in seconds, like the stored stamps. The clock set below returns it multiplied by
    // 1,000,000, in microseconds.
    static constexpr long long kNow = 1'800'000'000;
    void SetUp() override {
        ScriptsTest::SetUp();
        DateTime::SetClockForTests([] { return kNow * 1'000'000 + 400'000; });  // rounds down to kNow
        Prepare(false);
        p = Fs().AddDLC("P");
        ASSERT_TRUE(Await(p->SetUpEnv()));
        RunRoutine(p->UpdateAsset());
        ASSERT_TRUE(p->IsFileComplete());
    }
    // The operation must still be waiting right after the call, so callers can count on at least
    // one wait. Wait then runs it to its end, which also comes when the switch of packages fails.
    void LoadScene(const std::shared_ptr<DownloadableContent>& dlc) {
        auto op = dlc->LoadSceneAsync("Scenes", "Main");
        EXPECT_TRUE(op->keepWaiting());
        Wait(*op);
    }
    // P current, with a handle and its set-up flags.
    void MakePCurrent() {
        LoadScene(p);
        ASSERT_EQ(Fs().GetCurrentDLC(), p);
        // Loading an asset leaves a handle in AassetHandleDic, whose presence later tells whether
        // P was released.
        ASSERT_NE(p->GetAsset<Engine::TextAsset>("Configs/y.txt"), nullptr);
        // Both flags are set by hand, because a release resets them and they must be true
        // beforehand for that to show.
        p->mHasInitiated = p->mLuaLoaded = true;
    }
    std::shared_ptr<DownloadableContent> p;
};

TEST_F(SwitchTest, StampBoundary) {
    struct Case {
        std::string stamp;
        // The limit of 10800 seconds is inclusive: with the clock at 1800000000 the stamp
        // 1799989200 keeps P, and 1799989199, one second older, releases it. A missing stamp
        // releases it too, and an age of zero keeps it.
        bool kept;
    } cases[] = {{std::to_string(kNow - 10800), true}, {std::to_string(kNow - 10801), false}, {"", false},
                 {std::to_string(kNow), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("stamp " + c.stamp);
        // Every round starts from a fully loaded P, because a releasing case clears the flags and
        // the handles. The stamp is written afterwards, so nothing done while P becomes current
        // can alter the value under test.
        MakePCurrent();
        // The empty case removes the key, which tests an absent stamp and not a stored empty text.
        if (c.stamp.empty()) Engine::PlayerPrefs::DeleteKey("dlctimeP");
        else Engine::PlayerPrefs::SetString("dlctimeP", c.stamp);
        Engine::LogCapture log;
        LoadScene(Fs().GetDefaultDLC());
        EXPECT_EQ(Fs().GetCurrentDLC(), Fs().GetDefaultDLC());
        EXPECT_TRUE(log.Contains("StartLoadedDLCDefault"));
        EXPECT_TRUE(log.Contains("LoadedDLCCompleteDefault"));
        EXPECT_EQ(log.Contains("CleanUpDLCP"), !c.kept);
        EXPECT_EQ(p->mHasInitiated, c.kept);
        EXPECT_EQ(p->mLuaLoaded, c.kept);
        EXPECT_EQ(p->Package()->AassetHandleDic.empty(), !c.kept);
    }
}

TEST_F(SwitchTest, SamePackageDefaultAndBadStamp) {
    MakePCurrent();
    LoadScene(p);  // already current: nothing released
    EXPECT_TRUE(p->mHasInitiated);
    EXPECT_FALSE(p->Package()->AassetHandleDic.empty());

    // Leaving the default package never releases it.
    LoadScene(Fs().GetDefaultDLC());
    auto def = Fs().GetDefaultDLC();
    // The flag is the marker a release would reset, as the stamp cases show for P. It has to
    // survive the switch to P.
    def->mHasInitiated = true;
    LoadScene(p);
    EXPECT_TRUE(def->mHasInitiated);

    // A stamp that is no whole number: an error, the switch is skipped, the handle still ends.
    Engine::PlayerPrefs::SetString("dlctimeP", "soon");
    Engine::LogCapture log;
    // LoadScene returns although the switch failed, which is the proof that the handle ends. P has
    // to stay the current package.
    LoadScene(def);
    EXPECT_EQ(Fs().GetCurrentDLC(), p);
    // Either log type is accepted, so the test does not fix how the bad number is reported.
    EXPECT_GT(log.Count(Engine::LogType::Exception) + log.Count(Engine::LogType::Error), 0u);
}

TEST_F(ScriptsTest, OperationsEndWithTheirResults) {
    Prepare(false);
    auto def = Fs().GetDefaultDLC();

    // Unregistered package: finishes at once with none; a registered one loads any engine object.
    AsyncLoadOperation missing("Configs/appConfigs.txt", static_cast<const Engine::TypeInfo*>(nullptr), "Nope");
    EXPECT_FALSE(missing.keepWaiting());
    EXPECT_EQ(missing.assetObject(), nullptr);
    auto load = def->CoLoadAsset("Configs/appConfigs.txt", Engine::TypeInfo::Get<Engine::TextAsset>());
    Wait(*load);
    EXPECT_NE(dynamic_cast<Engine::TextAsset*>(load->assetObject()), nullptr);
    // A path that matches no asset ends the wait as well, with a null result.
    AsyncLoadOperation viaDefault("Configs/none.txt", static_cast<const Engine::TypeInfo*>(nullptr), "");
    Wait(viaDefault);
    EXPECT_EQ(viaDefault.assetObject(), nullptr);

    // Update: never checked (size -1) gives false without a download; nothing to fetch (0) gives true.
    auto q = Fs().AddDLC("Q");
    auto unchecked = std::make_shared<DLCUpdateOperation>(q.get());
    EXPECT_TRUE(unchecked->keepWaiting());  // not started
    unchecked->Start();
    Wait(*unchecked);
    EXPECT_FALSE(unchecked->Result);
    RunRoutine(def->CheckUpdate());  // everything cached: a downloader of nothing
    ASSERT_EQ(def->GetDownloadSize(), 0);
    auto nothing = std::make_shared<DLCUpdateOperation>(def.get());
    nothing->Start();
    Wait(*nothing);
    EXPECT_TRUE(nothing->Result);

    // LoadAndInit on the unchecked package stops after the update.
    Await(q->LoadAndInit());
    EXPECT_FALSE(q->UpdateOp->Result);
    EXPECT_FALSE(q->HasInitiated());

    // Check: a failing check ends with false, a working one with true; then LoadAndInit sets everything up.
    server->SetFault("/android/Q/1.0.0/Q.version", Engine::Net::ContentFault{404});
    // Only the version file of Q answers 404, so the failure arises in the check, before any
    // bundle is asked for.
    Await(q->OnlyCheckUpdate());
    EXPECT_FALSE(q->CheckUpdateOp->Result);
    server->ClearFaults();
    Await(q->OnlyCheckUpdate());
    EXPECT_TRUE(q->CheckUpdateOp->Result);
    EXPECT_EQ(q->State(), EDownloadableContentState::ManifestChecked);
    Engine::LogCapture log;
    // The download size is known now, so the call that stopped after the update above goes on
    // through download and set-up. The missing scripts leave HasInitiated true and only mLuaLoaded
    // false.
    Await(q->LoadAndInit());
    EXPECT_TRUE(q->UpdateOp->Result);
    EXPECT_TRUE(q->HasInitiated());
    EXPECT_FALSE(q->mLuaLoaded);  // Q has no script bundle: the set-up fails and the handle ends
    EXPECT_FALSE(q->SetUpLuaOp->keepWaiting());

    // The script-assembly loader has nothing to load.
    EXPECT_TRUE(ScriptAssemblyLoader::EachDll(*def, ScriptAssemblyLoader::kHUDDlls).empty());
    // These two calls return nothing to compare. An exception from either would fail the test.
    ScriptAssemblyLoader::LoadHUDDlls(*def);
    ScriptAssemblyLoader::LoadMetadataForAOTAssemblies(*def);
}

TEST_F(ScriptsTest, ScriptsWaitOnOperationsFromCoroutines) {
    Prepare(false);
    // DoString returns as soon as the coroutine first yields, so the rest of the body runs in
    // later frames. It yields an operation first and a task second, and both have to resume it.
    Lua().DoString(R"(
        local fs = Host.Tarvik.FileSystem.Get()
        Host.StartCoroutine(function()
            local dlc = fs:GetDefaultDLC()
            local op = dlc:CoLoadAsset("Configs/appConfigs.txt", nil)
            coroutine.yield(op)
            loaded = op.assetObject ~= nil
            local t = dlc:SetUpEnv()
            coroutine.yield(t)
            env = t.Result
            state = dlc.State
            attached = fs:GetDLC("A") ~= nil
            name = dlc:GetName() .. ":" .. Host.Tarvik.DownloadableContent.sDefaultDLCName
        end))", "test");
    // `name` is assigned last, so once it is set the other globals are set too. An error inside
    // the coroutine would leave it nil, and Pump would give up and return false.
    ASSERT_TRUE(Pump([&] { return Lua().Eval<bool>("return name ~= nil", "test"); }));
    EXPECT_TRUE(Lua().Eval<bool>("return loaded", "test"));
    EXPECT_TRUE(Lua().Eval<bool>("return env", "test"));
    // The enum value of State arrives in Lua as a plain integer.
    EXPECT_EQ(Lua().Eval<int>("return state", "test"), 5);
    EXPECT_EQ(Lua().Eval<std::string>("return name", "test"), "Default:Default");
}

}  // namespace
