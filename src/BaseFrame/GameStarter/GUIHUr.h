#pragma once
// The updater of the boot scene: asks through the confirm window and routes an application update by
// distribution channel (store page, in-app package download, the shell's own update).
#include <string>

#include "BaseFrame/GameStarter/HUr.h"

namespace Tarvik {

class UIConfirmUpdateWindow;

class GUIHUr : public HUr {
public:
    static constexpr const char* kNoPermissionKey = "安装失败跳转至官网的提示";
    // The build setting with the official web site the no-permission window opens.
    static constexpr const char* kOfficialSiteSetting = "officialSite";

    void ShowForceUpdateAppTip() override;
    Engine::Routine CoWaitForConfirm() override;
    Engine::Routine CoWaitForUpdateAppConfirm() override;
    void NaviToAppUpdate() override;
    Engine::Routine CoWaitForPermissionInstall(std::string url);

private:
    // The published confirm window; throws "no confirm window!" when there is none.
    static UIConfirmUpdateWindow& Window();
    Engine::Routine WaitForAnswer();
};

}  // namespace Tarvik
