// Templates in a package refer to other assets of the package ({"asset":key}); those loads live as long as
// the template's.
#include "PackageTestSupport.h"

#include "platform/assets/TemplateAsset.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeInfo.h"
#include "platform/package/PackageAssets.h"

using namespace Engine;
using namespace Engine::Package;

namespace {

// Both fields are filled from the "fields" object of a template's JSON, matched by the names
// registered in SetUp. They are Ref and not raw pointers, so that a field reads as empty once its
// asset is destroyed, which the test relies on after the unload.
struct IconHolder : MonoBehaviour {
    Ref<Sprite> icon;
    Ref<TextAsset> script;
};

class TemplateReferenceTest : public PackageTest::PackageFixture {
public:
    void SetUp() override {
        PackageFixture::SetUp();
        // SetUp runs before each test, but the initialiser of a function-local static runs once
        // per process, so the types are registered a single time.
        static bool registered = [] {
            RegisterPackageAssetTypes();
            TypeInfo::Register<IconHolder, MonoBehaviour>("PackageTest.IconHolder")
                .Field("icon", &IconHolder::icon)
                .Field("script", &IconHolder::script);
            return true;
        }();
        (void)registered;
        PackageTest::WriteDefaultSource(Src("t"));
        PackageTest::WriteFile(Src("t") / "UIWindow/Holder.prefab.json", R"({"format":1,"root":{"id":1,"name":"Holder",
            "transform":{"id":2},"components":[{"id":3,"type":"PackageTest.IconHolder",
            "fields":{"icon":{"asset":"UI/icon","type":"Engine.Sprite"},"script":{"asset":"Default/Lua/Alpha.lua"}}}]}})");
        // This key climbs out of the package folder with "../", so it names nothing that the
        // package holds.
        PackageTest::WriteFile(Src("t") / "UIWindow/Missing.prefab.json", R"({"format":1,"root":{"id":1,"name":"Missing",
            "transform":{"id":2},"components":[{"id":3,"type":"PackageTest.IconHolder",
            "fields":{"icon":{"asset":"../../etc/passwd","type":"Engine.Sprite"}}}]}})");
        out = Build("t", kV1);
        InstallBuiltin(out);
        pkg = PackageManager::CreatePackage("Default");
        OfflinePlayModeParameters p;
        p.buildinFileSystemParameters = FileSystemParameters::CreateDefaultBuildinFileSystemParameters();
        // The steps depend on each other: the package is initialised first, then given the
        // manifest of the version just built. Wait finishes one operation before the next begins.
        ASSERT_EQ(Wait(pkg->InitializeAsync(p)), EOperationStatus::Succeed);
        ASSERT_EQ(Wait(pkg->UpdatePackageManifestAsync(kV1)), EOperationStatus::Succeed);
    }
    std::filesystem::path out;
    ResourcePackage* pkg = nullptr;
};

TEST_F(TemplateReferenceTest, ReferencesResolveToTheSharedLoadsOfThePackage) {
    AssetHandle tpl = pkg->LoadAssetSync<TemplateAsset>("Default/UIWindow/Holder");
    ASSERT_EQ(tpl.Status(), EOperationStatus::Succeed) << tpl.LastError();
    GameObject* go = tpl.InstantiateSync(nullptr);
    ASSERT_NE(go, nullptr);
    auto* holder = go->GetComponent<IconHolder>();
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(holder->icon);
    ASSERT_TRUE(holder->script);
    EXPECT_EQ(holder->script->text(), "-- alpha v1");

    AssetHandle direct = pkg->LoadAssetSync<Sprite>("Default/UI/icon");
    EXPECT_EQ(direct.AssetObject(), holder->icon.get());  // one object per key and type
    // The template's reference holds one count and `direct` the other, which makes 2.
    EXPECT_EQ(pkg->RefCount("Default/UI/icon"), 2);       // the template's load holds one
    direct.Release();
    tpl.Release();
    // Both handles are released first, so the icon's count has gone from 2 to 0 and the unload may
    // drop it. The instantiated object is not destroyed by this, so `holder` can still be read.
    ASSERT_EQ(Wait(pkg->UnloadUnusedAssetsAsync()), EOperationStatus::Succeed);
    EXPECT_FALSE(holder->icon);  // unloaded with the template that referred to it
    EXPECT_EQ(pkg->ProviderCount(), 0u);

    // A reference to something the package does not hold stays empty; nothing outside is read.
    AssetHandle missing = pkg->LoadAssetSync<TemplateAsset>("Default/UIWindow/Missing");
    // Two outcomes are accepted: the load may fail as a whole, or it may succeed and give an
    // object whose icon is empty.
    if (missing.Status() == EOperationStatus::Succeed) {
        GameObject* m = missing.InstantiateSync(nullptr);
        ASSERT_NE(m, nullptr);
        EXPECT_FALSE(m->GetComponent<IconHolder>()->icon);
    }
}

}  // namespace
