/*
 * Puts the update questions to the player through the confirm window and carries out the answer
 * for an application update. The two confirm routines fill the window, show it and then wait in
 * WaitForAnswer until mConfirmState leaves None. NaviToAppUpdate picks the route by channel, and
 * the official one continues in CoWaitForPermissionInstall, which starts the package download once
 * the install permission is granted.
 */
#include "BaseFrame/GameStarter/GUIHUr.h"

#include <stdexcept>

#include "BaseFrame/Common/AppSettings.h"
#include "BaseFrame/Common/NativeHelper.h"
#include "BaseFrame/GameStarter/GameStarter.h"
#include "BaseFrame/GameStarter/UIConfirmUpdateWindow.h"
#include "BaseFrame/GameStarter/UIDownloadApkWindow.h"
#include "BaseFrame/Localization/Localization.h"
#include "platform/core/Debug.h"

namespace Tarvik {

using Engine::Debug;

UIConfirmUpdateWindow& GUIHUr::Window() {
    UIConfirmUpdateWindow* w = UIConfirmUpdateWindow::Get();
    if (!w) throw std::runtime_error("no confirm window!");
    return *w;
}

void GUIHUr::ShowForceUpdateAppTip() {
    UIConfirmUpdateWindow& w = Window();
    w.SetShowForceAppUpdate();
    w.Show();
}

// Looks at the state once a second, so an answer can take up to a second to be noticed. The caller
// must set mConfirmState to None beforehand, or an old answer ends the wait at once.
Engine::Routine GUIHUr::WaitForAnswer() {
    while (mConfirmState == EConfirmUpdate::None) co_await Engine::WaitForSeconds{1};
}

Engine::Routine GUIHUr::CoWaitForConfirm() {
    UIConfirmUpdateWindow& w = Window();
    w.SetShowForceUpdate(false, mNewVersionInfoText);
    w.Show();
    co_await WaitForAnswer();
}

Engine::Routine GUIHUr::CoWaitForUpdateAppConfirm() {
    UIConfirmUpdateWindow& w = Window();
    w.SetShowNewAppNotice(GetLatestFullVersion(), mNewVersionInfoText);
    w.Show();
    co_await WaitForAnswer();
}

void GUIHUr::NaviToAppUpdate() {
    // The HM channel's update is the shell's own and needs no address.
    if (!AppSettings::IsEditor() && !AppSettings::IsHM() && ConfigUtil::IsBlank(mDownloadUrl)) {
        Debug::LogError("not download url found");
        return;
    }
    // Reached after the address check, so a missing address leaves the stage as it was.
    if (GameStarter* starter = GameStarter::Get()) starter->SetStage(GameStarter::EStartStage::Invalid);
    NativeHelper* helper = NativeHelper::Get();
    if (AppSettings::IsGoogle()) {
        if (helper) helper->OpenUrl(mDownloadUrl);
    } else if (AppSettings::IsOfficial()) {
        StartCoroutine(CoWaitForPermissionInstall(mDownloadUrl));
    } else if (AppSettings::IsHM()) {
        if (helper) helper->RequestHMUpdate(false);
    }
}

Engine::Routine GUIHUr::CoWaitForPermissionInstall(std::string url) {
    UIConfirmUpdateWindow& w = Window();
    // The wait below can last many frames, so the window is held through a Ref that is tested
    // before use instead of through the plain reference.
    Engine::Ref<UIConfirmUpdateWindow> window(&w);
    Debug::Log("permission requesting");
    NativeHelper* helper = NativeHelper::Get();
    if (!helper) {
        Debug::LogError("NativeHelper.Get() is null !!");
        co_return;
    }
    helper->RequestInstallPermission();
    for (;;) {
        // Fetched again after each suspension, because the helper may be gone by the next frame.
        helper = NativeHelper::Get();
        if (!helper) co_return;
        const auto state = helper->GetEInstallPermission();
        if (state == NativeHelper::EInstallPermission::Granted) {
            Debug::Log("获得安装权限");
            // The download does not depend on its window: without one it still starts, just with
            // nothing shown.
            if (UIDownloadApkWindow* download = UIDownloadApkWindow::Get()) download->Show();
            helper->DownLoadApK(url);
            co_return;
        }
        if (state == NativeHelper::EInstallPermission::Denied) {
            if (window) {
                window->SetShowNoPermission(Localization::Get().GetString(kNoPermissionKey),
                                            AppSettings::GetValue(kOfficialSiteSetting).value_or(""));
                window->Show();
            }
            Debug::Log("未取得安装权限");
            co_return;
        }
        co_await Engine::NextFrame{};
    }
}

}  // namespace Tarvik
