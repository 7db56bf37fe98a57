// The service over the real registry: the demo language packages packed, served on 127.0.0.1 and loaded.
#include <gtest/gtest.h>

#include "BaseFrame/FileSystem/ContentFixture.h"
#include "BaseFrame/Localization/FileSystemLanContent.h"
#include "BaseFrame/Localization/Localization.h"
#include "BaseFrame/Localization/LocalizationTypes.h"
#include "platform/core/Debug.h"

using namespace Tarvik;

namespace {

class FileSystemLanContentTest : public FsTest::ContentFixture {
protected:
    // The order matters: the base fixture comes first because the copies go into its source
    // folder, and Pack runs after them so that the demo files end up in the packages.
    void SetUp() override {
        ContentFixture::SetUp();
        RegisterLocalizationTypes();
        Localization::Reset();
        Localization::SetContentSource(std::make_shared<FileSystemLanContent>());
        const auto demo = TestSupport::SourceDir() / "content/demo/FrameWork";
        WriteDefault();
        // The demo files may meet files of the same name already in the folder; without
        // overwrite_existing the copy would throw on them.
        auto opts = std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing;
        std::filesystem::copy(demo / "ResourceAsset", src / "ResourceAsset", opts);
        std::filesystem::copy(demo / "ResourceAssetLan1", src / "ResourceAssetLan1", opts);
        std::filesystem::copy(demo / "ResourceAssetLan2", src / "ResourceAssetLan2", opts);
        Pack();
        InstallBuiltin();
    }
    void TearDown() override {
        // The service and its content source are static state that outlives the fixture, so both
        // are dropped here before the base class tears down.
        Localization::Reset();
        Localization::SetContentSource(nullptr);
        ContentFixture::TearDown();
    }
    Localization& loc() { return Localization::Get(); }
};

TEST_F(FileSystemLanContentTest, InitChangeAndReloadThroughTheRegistry) {
    // The setting makes the first Init pick the language with Id 1, so Lan1 is the package that
    // gets registered.
    SetSettings("lan\t1\n");
    InitRegistry();
    Engine::LogCapture log;
    Await(loc().Init());
    ASSERT_TRUE(loc().IsInitialized()) << log.Dump();
    EXPECT_EQ(loc().CurLan()->Id, 1);
    EXPECT_EQ(loc().GetString("取消"), "إلغاء");
    ASSERT_NE(Fs().GetDLC("Lan1"), nullptr);

    Await(loc().ChangeLan(2));
    EXPECT_EQ(loc().CurLan()->Id, 2);
    EXPECT_EQ(loc().GetString("第{1}天", {"3"}), "Day 3");
    EXPECT_NE(Fs().GetDLC("Lan1"), nullptr);  // the previous package stays registered

    // A scene reload destroys every package and starts the registry again, without the language packages.
    RunRoutine(Fs().DestroyAllPackage());
    InitRegistry();
    EXPECT_EQ(Fs().GetDLC("Lan2"), nullptr);
    log.Clear();
    // The same service is initialised a second time. Its language was switched to 2 before the
    // registry restarted, so this call has to register and complete Lan2 again, although the
    // setting still says 1.
    Await(loc().Init());
    ASSERT_NE(Fs().GetDLC("Lan2"), nullptr);
    EXPECT_TRUE(Fs().GetDLC("Lan2")->IsFileComplete()) << log.Dump();
    EXPECT_EQ(loc().GetString("取消"), "Cancel");
}

TEST_F(FileSystemLanContentTest, PackageMissingOnTheServerIsNotUsable) {
    InitRegistry();
    Await(loc().Init());
    ASSERT_TRUE(loc().IsInitialized());
    // Calls the content source directly, without the service. The package ends up registered even
    // though preparing it fails, so a non-null GetDLC does not prove that a package can be used;
    // the returned result does.
    auto ok = Await(FileSystemLanContent().PreparePackageAsync("Lan9"));
    EXPECT_FALSE(ok);
    EXPECT_NE(Fs().GetDLC("Lan9"), nullptr);
}

}  // namespace
