#pragma once
// One boot-scene piece at a time on an Android world: build settings in memory, the stub shell with the
// Android bridge object, localization over a fake content source, an optional default package with a
// pending download of a chosen size, log capture, and frame pumps that let real HTTP complete.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "BaseFrame/Common/AndroidNativeHelper.h"
#include "BaseFrame/Common/AppSettings.h"
#include "BaseFrame/FileSystem/FileSystem.h"
#include "BaseFrame/GameStarter/BootTypes.h"
#include "BaseFrame/GameStarter/GameStarter.h"
#include "BaseFrame/GameStarter/UIConfirmUpdateWindow.h"
#include "BaseFrame/GameStarter/UIDownloadApkWindow.h"
#include "BaseFrame/GameStarter/UIProgressBar.h"
#include "BaseFrame/Localization/Localization.h"
#include "BaseFrame/Localization/LocalizationTestSupport.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/package/PackageManager.h"
#include "platform/package/ResourceDownloaderOperation.h"
#include "platform/shell/AndroidJava.h"
#include "platform/shell/Permission.h"
#include "platform/shell/StubShell.h"
#include "platform/ui/Button.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/Slider.h"
#include "support/EngineFixture.h"

namespace GsTest {

// Localized values of the keys the boot pieces use: distinct from the keys, so a test sees the lookup.
inline std::vector<std::pair<std::string, std::string>> BootTexts() {
    return {{"app版本过低，请更新。", "App too old"},
            {"发现新版本，需要{1}MB 流量加载，是否更新？", "Update of {1}MB?"},
            {"发现新App版本 {1}，是否更新？", "New app {1}?"},
            {"安装失败跳转至官网的提示", "No install permission"},
            {"正在加载中", "Loading"},
            {"正在加载最新资源 {1}/{2}MB", "Downloading {1}/{2}MB"},
            {"Loading_tip_g_1", "tip g1"},
            {"Loading_tip_g_2", "tip g2"},
            {"Loading_tip_o_1", "tip o1"},
            {"Loading_tip_o_2", "tip o2"}};
}

// The confirm window as the boot scene authors it: a hidden root with the message, its scrollbar and five
// buttons bound to the window's handlers.
struct ConfirmWindow {
    Tarvik::UIConfirmUpdateWindow* window = nullptr;
    Engine::GameObject* root = nullptr;
    Engine::RichTextLabel* text = nullptr;
    Engine::Scrollbar* scroll = nullptr;
    Engine::GameObject *force = nullptr, *ok = nullptr, *skip = nullptr, *updateApp = nullptr, *noPermission = nullptr;

    bool Shown() const { return root->activeInHierarchy(); }
    // The active buttons by name, in field order: "force", "ok", "skip", "updateApp", "noPermission".
    std::string ActiveButtons() const {
        std::string out;
        const std::pair<const char*, Engine::GameObject*> all[] = {
            {"force", force}, {"ok", ok}, {"skip", skip}, {"updateApp", updateApp}, {"noPermission", noPermission}};
        for (const auto& [name, go] : all)
            if (go->activeSelf()) out += (out.empty() ? "" : ",") + std::string(name);
        return out;
    }
    // A touch on the button; false when it is not pressable (hidden or inactive).
    static bool Press(Engine::GameObject* button) { return button->GetComponent<Engine::Button>()->Press(); }
};

inline ConfirmWindow MakeConfirmWindow() {
    ConfirmWindow c;
    Engine::GameObject* go = Engine::GameObject::Create("UIConfirmUpdateWindow");
    c.root = Engine::GameObject::Create("Root", go->transform());
    c.text = Engine::GameObject::Create("Text", c.root->transform())->AddComponent<Engine::RichTextLabel>();
    c.scroll = Engine::GameObject::Create("Scrollbar", c.root->transform())->AddComponent<Engine::Scrollbar>();
    c.window = go->AddComponent<Tarvik::UIConfirmUpdateWindow>();
    auto button = [&](const char* name, const char* handler) {
        Engine::GameObject* b = Engine::GameObject::Create(name, c.root->transform());
        EXPECT_TRUE(b->AddComponent<Engine::Button>()->onClick.AddPersistentCall(c.window, handler)) << handler;
        return b;
    };
    c.force = button("ForceBtn", "OnForce");
    c.ok = button("OkBtn", "OnConfirm");
    c.skip = button("SkipBtn", "OnSkip");
    c.updateApp = button("UpdateAppBtn", "OnUpdateApp");
    c.noPermission = button("NoPermissionBtn", "OnOpenDownload");
    c.window->mText = c.text;
    c.window->mRoot = c.root;
    c.window->mScrollVertical = c.scroll;
    c.window->mForceBtn = c.force;
    c.window->mOkBtn = c.ok;
    c.window->mSkipBtn = c.skip;
    c.window->mUpdateAppBtn = c.updateApp;
    c.window->mNoPermissionBtn = c.noPermission;
    c.root->SetActive(false);
    return c;
}

// A progress bar with its slider and label on an inactive object, woken once its fields are set.
inline Tarvik::UIProgressBar* MakeProgressBar(Engine::Transform* parent, float sliderValue = 0.7f) {
    Engine::GameObject* go = Engine::GameObject::Create("Bar", parent);
    go->SetActive(false);
    auto* slider = go->AddComponent<Engine::Slider>();
    slider->SetValue(sliderValue);
    auto* bar = go->AddComponent<Tarvik::UIProgressBar>();
    bar->progSlider = slider;
    bar->mLabel = Engine::GameObject::Create("Label", go->transform())->AddComponent<Engine::RichTextLabel>();
    go->SetActive(true);
    return bar;
}

// The package-download window: hidden on wake, with its bar and tip label.
struct DownloadWindow {
    Tarvik::UIDownloadApkWindow* window = nullptr;
    Tarvik::UIProgressBar* bar = nullptr;
    Engine::RichTextLabel* tip = nullptr;
    std::string Label() const { return bar->mLabel->text(); }
    float Slider() const { return bar->progSlider->value(); }
};

inline DownloadWindow MakeDownloadWindow() {
    DownloadWindow d;
    Engine::GameObject* go = Engine::GameObject::Create("UIDownloadApkWindow");
    d.bar = MakeProgressBar(go->transform());
    d.tip = Engine::GameObject::Create("Tip", go->transform())->AddComponent<Engine::RichTextLabel>();
    d.window = go->AddComponent<Tarvik::UIDownloadApkWindow>();
    d.window->mBar = d.bar;
    d.window->mTipText = d.tip;
    return d;
}

class UnitFixture : public TestSupport::EngineFixture {
protected:
    void Configure(Engine::WorldOptions& o) override { o.platform = Engine::RuntimePlatform::Android; }

    void SetUp() override {
        EngineFixture::SetUp();
        Tarvik::RegisterGameStarterTypes();
        Tarvik::AppSettings::SetResourceReader([this] { return settings; });
        Tarvik::AppSettings::Reset();
        Tarvik::Localization::Reset();
        lan = std::make_shared<LocTest::FakeLanContent>();
        lan->languages = nlohmann::json::parse(R"({"$type":"AllLanguage","list":[{"Id":2,"Name":"English","IsRtl":false}]})");
        lan->texts["Lan2"]["Configs/LanConfigString"] = LocTest::FakeLanContent::Table(BootTexts());
        Tarvik::Localization::SetContentSource(lan);
        log = std::make_unique<Engine::LogCapture>();
    }

    void TearDown() override {
        log.reset();
        Tarvik::FileSystem::Get().Clear();
        Engine::Package::PackageManager::Destroy();
        Tarvik::Localization::Reset();
        Tarvik::Localization::SetContentSource(nullptr);
        Engine::Android::JavaRuntime::Set(nullptr);
        Engine::Android::Permission::Reset();
        world.reset();
        Tarvik::AppSettings::SetResourceReader(nullptr);
        Tarvik::AppSettings::Reset();
        EngineFixture::TearDown();
    }

    // A build setting changed in memory (as the settings' own setters do).
    static void Setting(const std::string& key, const std::string& value) { Tarvik::AppSettings::SetValue(key, value); }

    // The stub shell and the bridge object the shell answers ("AndroidNativeHelper").
    Tarvik::AndroidNativeHelper* InstallShell(Engine::Shell::StubShellConfig config = {}) {
        shell = Engine::Shell::StubShell::Install(config);
        helper = Engine::GameObject::Create("AndroidNativeHelper")->AddComponent<Tarvik::AndroidNativeHelper>();
        return helper;
    }

    void InitLocalization() {
        auto t = Tarvik::Localization::Get().Init();
        ASSERT_TRUE(RunUntil([&t] { return t.IsCompleted(); }, 100));
        ASSERT_FALSE(t.IsFaulted());
        ASSERT_EQ(Tarvik::Localization::Get().GetString("正在加载中"), "Loading");
    }

    // A default package whose check found `bytes` still to download (one bundle of that size).
    void SetDefaultDownload(std::int64_t bytes) {
        Engine::Package::PackageManager::Initialize();
        auto dlc = std::make_shared<Tarvik::DownloadableContent>("Default");
        Engine::Package::BundleInfo bundle;
        bundle.name = "Pending";
        bundle.file = std::string(64, 'a') + ".bundle";
        bundle.size = bytes;
        dlc->Package()->DownloaderOperations.push_back(std::make_shared<Engine::Package::ResourceDownloaderOperation>(
            dlc->Package()->Package, std::vector<Engine::Package::BundleInfo>{bundle}, 10, 3, 60));
        Tarvik::FileSystem::Get().mDefaultDLC = dlc;
    }

    // The boot component, published and kept from starting the boot (disabled before its first frame).
    Tarvik::GameStarter* MakeGameStarter(Tarvik::GameStarter::EStartStage stage) {
        auto* g = Engine::GameObject::Create("GameStarter")->AddComponent<Tarvik::GameStarter>();
        g->SetEnabled(false);
        g->SetStage(stage);
        return g;
    }

    // Frames (with real time in between for HTTP) until pred holds.
    bool Pump(const std::function<bool()>& pred, double seconds = 15, double dt = 1.0 / 60.0) {
        return PumpRealTime(pred, seconds, std::chrono::microseconds(200), dt);
    }
    // Runs a routine owned by no component until it ends.
    void RunRoutine(Engine::Routine r) {
        Engine::Coroutine c(world->Routines().Start(std::move(r), nullptr));
        ASSERT_TRUE(Pump([&] { return c.IsDone(); }));
    }

    // The shell's requests of one message type, as JSON.
    std::vector<nlohmann::json> Requests(const std::string& type) const {
        std::vector<nlohmann::json> out;
        if (!shell) return out;
        for (const auto& r : shell->Requests()) {
            auto j = nlohmann::json::parse(r, nullptr, false);
            if (j.is_object() && j.value("msgtype", "") == type) out.push_back(j);
        }
        return out;
    }
    bool Logged(const std::string& text, Engine::LogType type) const { return log->Contains(text, type); }
    // Messages at error or exception level.
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& m : log->Messages())
            if (m.type == Engine::LogType::Error || m.type == Engine::LogType::Exception) out.push_back(m.condition);
        return out;
    }

    std::string settings = "cdn\thttps://cdn.example.com/cdn\nappVersion\t5\nlan\t2\nchannel\tGoogle\n"
                           "officialSite\thttps://hub.example.com/\n";
    std::shared_ptr<LocTest::FakeLanContent> lan;
    std::shared_ptr<Engine::Shell::StubShell> shell;
    Tarvik::AndroidNativeHelper* helper = nullptr;
    std::unique_ptr<Engine::LogCapture> log;
};

}  // namespace GsTest
