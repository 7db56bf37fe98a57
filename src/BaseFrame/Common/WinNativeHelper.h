#pragma once
// Desktop bridge: there is no shell to ask; the microphone is present and installs are allowed.
#include "BaseFrame/Common/NativeHelper.h"

namespace Tarvik {

class WinNativeHelper : public NativeHelper {
public:
    void HideSplashScreen() override {}
    void HideKeyboard() override {}
    void SendReport(int) override {}
    void OpenUrl(const std::optional<std::string>&) override {}
    void DownLoadApK(const std::optional<std::string>&) override {}
    void PullNetState() override {}
    bool GetHasMicrophone() override { return true; }
    void RequestMicrophone() override {}
    void RequestInstallPermission() override {}
    void RequestHMUpdate(bool) override {}
    EInstallPermission GetEInstallPermission() override { return EInstallPermission::Granted; }
};

}  // namespace Tarvik
