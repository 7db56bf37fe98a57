// The registry and the content package against served, packed content.
#include "ContentFixture.h"

#include "platform/assets/TextAsset.h"
#include "platform/core/Debug.h"

using namespace Tarvik;
using Engine::Package::EOperationStatus;
using FsTest::ContentFixture;

namespace {

class RegistryTest : public ContentFixture {
public:
    void SetUp() override {
        ContentFixture::SetUp();
        WriteDefault();
        Pack();
    }
    // Init, then the download of everything the check found.
    void InitAndDownload() {
        InitRegistry();
        auto def = Fs().GetDefaultDLC();
        ASSERT_EQ(def->State(), EDownloadableContentState::ManifestChecked);
        RunRoutine(def->UpdateAsset());
        ASSERT_TRUE(def->IsFileComplete());
    }
};

TEST_F(RegistryTest, InitChecksDefaultAndAttachesPackagesThatShareIt) {
    SetSettings("attachDLCs\tA,,A,B\n");
    Engine::LogCapture log;
    InitRegistry();
    auto def = Fs().GetDefaultDLC();
    ASSERT_TRUE(def);
    EXPECT_TRUE(log.Contains("资源包初始化成功！"));
    EXPECT_TRUE(log.Contains(std::string("Default远端最新版本为: ") + kV1));
    EXPECT_TRUE(log.Contains("Default的xia载路径是" + server->BaseUrl() + "/android/Default/12.3.0.0"));
    // The check runs once inside Init.
    EXPECT_EQ(server->CountRequests(UrlPath("Default.version")), 1);
    EXPECT_EQ(def->State(), EDownloadableContentState::ManifestChecked);
    EXPECT_GT(def->GetDownloadSize(), 0);
    EXPECT_FALSE(def->IsFileComplete());
    EXPECT_EQ(Fs().GetCurrentDLC(), def);

    // "A,,A,B": the blank and the duplicate leave empty slots.
    const auto& slots = Fs().AttachDLCs();
    ASSERT_EQ(slots.size(), 4u);
    EXPECT_TRUE(slots[0] && !slots[1] && !slots[2] && slots[3]);
    EXPECT_TRUE(log.Contains("empty dlc name", Engine::LogType::Error));
    EXPECT_TRUE(log.Contains("dlc already exists", Engine::LogType::Error));
    auto a = Fs().GetDLC("A");
    ASSERT_EQ(a, slots[0]);
    EXPECT_TRUE(a->IsAttach);
    EXPECT_EQ(a->Package(), def->Package());
    EXPECT_EQ(a->State(), EDownloadableContentState::ManifestChecked);
    EXPECT_EQ(a->IsFileComplete(), def->IsFileComplete());

    // While Default downloads, both attached packages count as downloading.
    RunRoutine([](std::shared_ptr<DownloadableContent> d, RegistryTest* t) -> Engine::Routine {
        t->server->SetFault("/android/Default/12.3.0.0/*", Engine::Net::ContentFault{0, 0.3});
        d->Package()->BeginDownload();
        co_await Engine::NextFrame{};
        EXPECT_EQ(t->Fs().GetDownloadingDlcNum(), 3);
    }(def, this));
    RunRoutine(def->UpdateAsset());
    EXPECT_TRUE(def->IsFileComplete());
    EXPECT_TRUE(a->IsFileComplete());
    EXPECT_EQ(Engine::PlayerPrefs::GetString("GAME_VERSION_Default"), kV1);

    // The attached package loads its own prefix from the shared package; its own update/release do nothing.
    auto* x = a->GetAsset<Engine::TextAsset>("Configs/x.txt");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->text(), "attached x");
    EXPECT_TRUE(def->Package()->GetAssetHandle("A/Configs/x.txt", false).IsValid());
    a->ReleaseAll();
    EXPECT_TRUE(def->Package()->GetAssetHandle("A/Configs/x.txt", false).IsValid());
    RunRoutine(a->DestroyPackage());
    EXPECT_EQ(def->Package()->InitializeStatus(), EOperationStatus::Succeed);

    // Set-up of attached packages only marks them.
    const int requests = static_cast<int>(server->Log().size());
    Await(Fs().SetUpAttachDLCEnv());
    EXPECT_TRUE(a->HasInitiated());
    EXPECT_TRUE(Fs().GetDLC("B")->HasInitiated());
    EXPECT_EQ(static_cast<int>(server->Log().size()), requests);
}

TEST_F(RegistryTest, SecondInitRebindsTheSameManagerPackage) {
    InitAndDownload();
    auto first = Fs().GetDefaultDLC();
    auto* manager = first->Package()->Package;
    first->mHasInitiated = true;
    Fs().AddDLC("Extra");
    RunRoutine(Fs().DestroyAllPackage());  // as the boot's reload does
    EXPECT_EQ(manager->InitializeStatus(), EOperationStatus::None);
    InitRegistry();
    auto second = Fs().GetDefaultDLC();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Package()->Package, manager);
    EXPECT_FALSE(first->mHasInitiated);  // cleaned up
    EXPECT_EQ(Fs().GetDLC("Extra"), nullptr);
    EXPECT_EQ(second->State(), EDownloadableContentState::ManifestChecked);
    EXPECT_EQ(second->GetDownloadSize(), 0);  // everything is cached already
    EXPECT_TRUE(second->IsFileComplete());
}

TEST_F(RegistryTest, LoadsByAddressReuseHandlesAndFailuresStartFresh) {
    InitAndDownload();
    auto def = Fs().GetDefaultDLC();
    auto* pkg = def->Package().get();
    auto* t1 = def->GetAsset<Engine::TextAsset>("Configs/appConfigs.txt");
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(def->GetAsset<Engine::TextAsset>("Configs/appConfigs.txt"), t1);
    EXPECT_EQ(pkg->AassetHandleDic.size(), 1u);
    // First type sticks: the template asked as a text asset gives none on the same cached handle.
    ASSERT_NE(def->GetAsset<Engine::TemplateAsset>("UIWindow/Login"), nullptr);
    EXPECT_EQ(def->GetAsset<Engine::TextAsset>("UIWindow/Login"), nullptr);

    Engine::LogCapture log;
    EXPECT_EQ(def->GetAsset<Engine::TextAsset>("Configs/missing.txt"), nullptr);
    EXPECT_TRUE(log.Contains("Default/Configs/missing.txt", Engine::LogType::Log));
    EXPECT_FALSE(pkg->GetAssetHandle("Default/Configs/missing.txt", false).IsValid());

    // Asynchronous load; a synchronous load of the in-flight address completes it and wins.
    auto pending = def->GetAssetAsync<Engine::TextAsset>("Lua/Login.lua");
    EXPECT_FALSE(pending.IsCompleted());
    auto* sync = def->GetAsset<Engine::TextAsset>("Lua/Login.lua");
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(Await(pending), sync);
    EXPECT_EQ(Await(def->GetAssetAsync<Engine::TextAsset>("Lua/none")), nullptr);

    // Instantiation adds the tracer; LoadInstanceComponent without the component gives none but instantiates.
    auto* go = def->Instantiate<Engine::GameObject>("UIWindow/Login", nullptr, nullptr);
    ASSERT_NE(go, nullptr);
    auto* tracer = go->GetComponent<AssetRefTracer>();
    ASSERT_NE(tracer, nullptr);
    EXPECT_EQ(tracer->assetKey, "UIWindow/Login");
    EXPECT_EQ(tracer->DLC, def);
    EXPECT_EQ(Fs().LoadInstanceComponent<Tarvik::LuaBehaviour>("UIWindow/Login", nullptr), nullptr);
    EXPECT_EQ(Fs().LoadInstanceComponent<AssetRefTracer>("UIWindow/Login", nullptr) != nullptr, true);
    EXPECT_EQ(Fs().LoadInstanceComponent<AssetRefTracer>("UIWindow/None", nullptr), nullptr);
    // The asynchronous form instantiates the template too, as the object or as one of its components.
    auto* asyncGo = Await(def->LoadInstanceAsync<Engine::GameObject>("UIWindow/Login", nullptr));
    ASSERT_NE(asyncGo, nullptr);
    EXPECT_NE(asyncGo, go);
    EXPECT_NE(asyncGo->GetComponent<AssetRefTracer>(), nullptr);
    EXPECT_NE(Await(def->LoadInstanceAsync<Engine::Transform>("UIWindow/Login", nullptr)), nullptr);
    EXPECT_EQ(Await(def->LoadInstanceAsync<Engine::GameObject>("UIWindow/None", nullptr)), nullptr);

    // Raw files exist only for "ZiveVazo".
    Engine::Package::AssetHandle raw;
    EXPECT_THROW(def->LoadRawAssetSync("x.bin", raw), std::runtime_error);

    EXPECT_EQ(def->ReadResVersion(), 7);
    auto other = Fs().AddDLC("Other");
    EXPECT_EQ(other->ReadResVersion(), 1);  // nothing loads from an uninitialised package

    def->ReleaseAll();
    EXPECT_TRUE(pkg->AassetHandleDic.empty());
}

TEST_F(RegistryTest, EveryCheckRoadFailedLeavesStateFailed) {
    server->SetFault("/android/Default/*", Engine::Net::ContentFault{404});
    Engine::LogCapture log;
    InitRegistry();  // no network, no stored version, no built-in copy
    auto def = Fs().GetDefaultDLC();
    EXPECT_TRUE(log.Contains("Default远端资源版本更新失败，尝试使用本地版本", Engine::LogType::Error));
    EXPECT_TRUE(log.Contains("主包没有本地版本，使用离线包", Engine::LogType::Log));
    EXPECT_TRUE(log.Contains("离线主包初始化失败", Engine::LogType::Error));
    EXPECT_EQ(def->State(), EDownloadableContentState::Failed);
    EXPECT_EQ(def->GetDownloadSize(), -1);
    EXPECT_FALSE(def->IsFileComplete());
    EXPECT_TRUE(Await(def->Init()));  // Failed is not Valid: true without a request
}

}  // namespace
