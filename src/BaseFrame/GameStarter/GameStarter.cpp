/*
 * Drives the boot from Start to the start scene. StartGameAsync brings up the file system and then
 * localization; the editor goes straight on to InitDefaultAndAttachDLC, while other builds first
 * pass through CoDoHU, which settles the application update and then the resource update. A
 * completed download ends in ReloadScene, and a boot with nothing to download goes on to package
 * set-up and OnClassLoaded. The update steps share the updater's mConfirmState, which must be None
 * before each question, and mBootGoesOn, which carries the result of TakeLocalContent to its
 * callers.
 */
#include "BaseFrame/GameStarter/GameStarter.h"

#include "BaseFrame/Common/AndroidNativeHelper.h"
#include "BaseFrame/Common/AppSettings.h"
#include "BaseFrame/Common/ConfigUtil.h"
#include "BaseFrame/Common/NativeHelper.h"
#include "BaseFrame/Common/WinNativeHelper.h"
#include "BaseFrame/Common/iOSNativeHelper.h"
#include "BaseFrame/FileSystem/FileSystem.h"
#include "BaseFrame/GameStarter/GUIHUr.h"
#include "BaseFrame/Localization/Localization.h"
#include "platform/assets/SceneManager.h"
#include "platform/assets/TemplateAsset.h"
#include "platform/core/Application.h"
#include "platform/core/Debug.h"
#include "platform/core/Time.h"
#include "platform/package/PackageManager.h"

namespace Tarvik {

using Engine::Debug;

namespace {

// Waits for a task inside a routine and passes its failure on.
template <class T>
Engine::Routine AwaitTask(Engine::Task<T> task) {
    // The routine suspends on the wrapper, and GetResult then rethrows the task's failure here,
    // where it would otherwise go unnoticed.
    Engine::TaskWaitable<T> wait(task);
    co_await wait;
    task.GetResult();
}

const char* BoolText(bool b) { return b ? "True" : "False"; }

}  // namespace

void GameStarter::SendReport() {
    if (NativeHelper* helper = NativeHelper::Get()) helper->SendReport(mReportCode);
    // Counts up even without a helper, so a code stands for a fixed step of the boot. Outside the
    // editor, Start sends 40002, StartGameAsync 40003, CoDoHU 40004 and 40005, then 40006 after
    // the resource check.
    ++mReportCode;
}

void GameStarter::Start() {
    Debug::Log("Game Start");
    StartCoroutine(HideSplash());
    InitGameSetting();
    // Comes before the first SendReport, which reaches the platform through the helper created
    // here.
    SetUpGlobalSingleton();
    SendReport();
    StartGameAsync().Forget();
}

Engine::Routine GameStarter::HideSplash() {
    co_await Engine::WaitForSeconds{0.3f};
    if (NativeHelper* helper = NativeHelper::Get()) helper->HideSplashScreen();
    LoadProgress = 1;
}

void GameStarter::InitGameSetting() {
    using Engine::ScreenOrientation;
    Engine::QualitySettings::SetQualityLevel(1);
    Engine::QualitySettings::SetVSyncCount(0);
    Engine::Screen::SetSleepTimeout(Engine::SleepTimeout::NeverSleep);
    // A device that starts in portrait is first turned to a definite landscape side.
    // DelaySetOrentation then allows automatic rotation between the two landscape sides, 0.2
    // seconds later.
    if (Engine::Screen::orientation() == ScreenOrientation::Portrait) {
        Engine::Screen::SetOrientation(Engine::Input::deviceOrientation() == Engine::DeviceOrientation::LandscapeLeft
                                           ? ScreenOrientation::LandscapeLeft
                                           : ScreenOrientation::LandscapeRight);
        StartCoroutine(DelaySetOrentation());
    }
    // Start runs again after a scene reload, so a scale left behind by the earlier session is
    // reset.
    Engine::Time::SetTimeScale(1);
}

Engine::Routine GameStarter::DelaySetOrentation() {
    co_await Engine::WaitForSeconds{0.2f};
    Engine::Screen::SetOrientation(Engine::ScreenOrientation::AutoRotation);
    Engine::Screen::SetAutorotateToLandscapeLeft(true);
    Engine::Screen::SetAutorotateToLandscapeRight(true);
    Engine::Screen::SetAutorotateToPortrait(false);
    Engine::Screen::SetAutorotateToPortraitUpsideDown(false);
    Debug::Log("DelaySetOrentation");
}

void GameStarter::SetUpGlobalSingleton() {
    switch (Engine::Application::platform()) {
        case Engine::RuntimePlatform::Android: InitSingletion<AndroidNativeHelper>("AndroidNativeHelper"); break;
        case Engine::RuntimePlatform::IPhonePlayer: InitSingletion<iOSNativeHelper>("iOSNativeHelper"); break;
        default: InitSingletion<WinNativeHelper>("WinNativeHelper"); break;
    }
}

Engine::Task<void> GameStarter::StartGameAsync() {
    // A forgotten task is not stopped along with the component, so self is checked after each
    // await before members are touched.
    Engine::Ref<GameStarter> self(this);
    SetStage(EStartStage::InitEnv);
    co_await FileSystem::Get().Init();
    if (!self) co_return;
    co_await Localization::Get().Init();
    if (!self) co_return;
    SendReport();
    if (AppSettings::IsEditor()) InitDefaultAndAttachDLC().Forget();
    else StartCoroutine(CoDoHU());
}

Engine::Routine GameStarter::CoDoHU() {
    SendReport();
    HUr* hur = gameObject()->AddComponent<GUIHUr>();
    co_await hur->CoCheckAppUpdate();
    Debug::Log(std::string("CoDoHU updateApp:") + BoolText(hur->IsForceAppUpdate()));
    SendReport();
    if (hur->IsForceAppUpdate()) {
        hur->ShowForceUpdateAppTip();
        co_return;
    }
    Debug::Log(std::string("CoDoHU newAppNotice:") + BoolText(hur->IsNoticeNewApp()));
    if (hur->IsNoticeNewApp()) {
        // Returns on Skip, or after the update was started on the official or HM channel. The
        // official channel then ends the boot here, while HM waits for its request to settle and
        // goes on.
        co_await CoWaitUpdateNewAppConfirm(hur);
        if (hur->mConfirmState != HUr::EConfirmUpdate::Skip) {
            if (AppSettings::IsOfficial()) co_return;
            if (AppSettings::IsHM()) co_await hur->CoWaitForHMUpdate();
        }
    }
    // Clears the answer given about the application, which CoWaitForConfirm would otherwise take
    // as the answer to the resource question.
    hur->mConfirmState = HUr::EConfirmUpdate::None;
    LoadProgress = 2;
    co_await CoCheckResUpdate(hur);
    SendReport();
    co_await Engine::WaitForSeconds{0.1f};
    InitDefaultAndAttachDLC().Forget();
}

Engine::Routine GameStarter::CoWaitUpdateNewAppConfirm(HUr* hur) {
    // On channels other than official and HM, Skip is the one way out: after the player has been
    // sent to the update, the question is shown again.
    for (;;) {
        hur->mConfirmState = HUr::EConfirmUpdate::None;
        co_await hur->CoWaitForUpdateAppConfirm();
        if (hur->mConfirmState == HUr::EConfirmUpdate::Skip) co_return;
        hur->NaviToAppUpdate();
        if (AppSettings::IsOfficial() || AppSettings::IsHM()) co_return;
    }
}

Engine::Routine GameStarter::CoCheckResUpdate(HUr* hur) {
    Debug::Log("CoCheckResUpdate start");
    const std::int64_t size = hur->GetDownloadSize();
    // Bytes to MiB: 10485760 gives 10 and downloads without asking, 41943040 gives 40 and asks. A
    // size of 0, or -1 for no package, matches neither branch, and the boot simply continues.
    const float mib = static_cast<float>(size) * (1.0f / 1048576.0f);
    if (size >= 1 && mib <= static_cast<float>(kSilentUpdateMiB)) {
        Debug::Log("热更大小->小：" + std::to_string(size));
        Debug::Log("CoCheckResUpdate slient");
        co_await DownloadAndReload(hur);
        co_return;
    }
    if (mib > static_cast<float>(kSilentUpdateMiB)) {
        Debug::Log("热更大小->大：" + std::to_string(size));
        co_await hur->CoWaitForConfirm();
        if (hur->mConfirmState == HUr::EConfirmUpdate::Skip) {
            co_await TakeLocalContent();
            // Skip is honoured only with complete local content. Otherwise the update check runs
            // again, since the local manifest was tried in between, and the download follows
            // without a second question.
            if (mBootGoesOn) co_return;
            co_await hur->CoCheckUpdate();
        }
        co_await DownloadAndReload(hur);
    }
}

Engine::Routine GameStarter::DownloadAndReload(HUr* hur) {
    auto dlc = FileSystem::Get().mDefaultDLC;
    for (;;) {
        SetStage(EStartStage::HU);
        co_await hur->CoDoUpdate();
        // Completeness of the package decides, not the result of CoDoUpdate, which reports none.
        if (dlc->IsFileComplete()) {
            co_await ReloadScene();
            co_return;
        }
        // A failed download does not reload (that would only fail again): the user decides.
        std::string why;
        // With several failed downloads, the error of the last one in the list is reported.
        for (const auto& d : dlc->Package()->DownloaderOperations)
            if (d && d->Status() == Engine::Package::EOperationStatus::Failed) why = d->Error();
        if (why.empty()) why = "no version to download (the check failed, see above)";
        Debug::LogError("resource download failed, the default package is incomplete: " + why);
        hur->mConfirmState = HUr::EConfirmUpdate::None;
        co_await hur->CoWaitForConfirm();
        if (hur->mConfirmState == HUr::EConfirmUpdate::Skip) {
            co_await TakeLocalContent();
            if (mBootGoesOn) {
                // The stage was set to HU at the top of the loop and must go back, because the
                // boot now continues without a download.
                SetStage(EStartStage::InitEnv);
                co_return;
            }
        }
        // Reached after Yes, and also after Skip with incomplete local content. Both refresh the
        // check before the next attempt.
        co_await hur->CoCheckUpdate();
    }
}

Engine::Routine GameStarter::TakeLocalContent() {
    auto dlc = FileSystem::Get().mDefaultDLC;
    co_await dlc->UpdateLocalManifest();
    mBootGoesOn = dlc->IsFileComplete();
    // Language texts are loaded again from the local package now in use. A failure there passes
    // through AwaitTask to the caller.
    if (mBootGoesOn) co_await AwaitTask(Localization::Get().ForceLoadLanConfig());
    else Debug::LogError("主包不完整，强制更新");
}

Engine::Task<void> GameStarter::InitDefaultAndAttachDLC() {
    Engine::Ref<GameStarter> self(this);
    SetStage(EStartStage::InitEnv);
    LoadProgress = 3;
    // Started ahead and not awaited, so loading this template does not hold up the package set-up.
    FileSystem::Get().GetAssetAsync<Engine::TemplateAsset>(kPreloadWindow).Forget();
    // The default package is set up completely before the attached ones are begun.
    co_await FileSystem::Get().SetUpDefaultDLCEnv();
    if (!self) co_return;
    co_await FileSystem::Get().SetUpAttachDLCEnv();
    if (!self) co_return;
    SendReport();
    LoadProgress = 4;
    StartCoroutine(OnClassLoaded());
}

Engine::Routine GameStarter::OnClassLoaded() {
    co_await Engine::WaitForEndOfFrame{};
    LoadProgress = 5;
    // With a blank scene name the boot ends here, with the progress already at its maximum of 5.
    if (ConfigUtil::IsBlank(mStartSceneName)) co_return;
    auto dlc = FileSystem::Get().mDefaultDLC;
    if (!dlc) co_return;
    auto op = dlc->LoadSceneAsync(kStartSceneFolder, mStartSceneName);
    co_await std::static_pointer_cast<Engine::Waitable>(op);
}

// The order matters: the packages are destroyed first, then the bundles still loaded are dropped,
// and only then does scene 0 start the boot anew. Loading the scene earlier would let the new boot
// run into the old packages.
Engine::Routine GameStarter::ReloadScene() {
    Debug::Log("【ReloadScene】 start");
    co_await FileSystem::Get().DestroyAllPackage();
    Debug::Log("【ReloadScene】 DestroyAllPackage");
    Engine::Package::PackageManager::UnloadAllBundles(true);
    Debug::Log("【ReloadScene】 UnloadAllAssetBundles");
    Engine::SceneManager::LoadScene(0, Engine::LoadSceneMode::Single);
    Debug::Log("【ReloadScene】 end");
}

}  // namespace Tarvik
