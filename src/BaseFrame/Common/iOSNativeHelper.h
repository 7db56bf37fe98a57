/*
 * Gives callers holding a NativeHelper one set of requests for shell services: splash screen,
 * keyboard, links, microphone and permissions.
 */
#pragma once
// iOS bridge: the shell is reached elsewhere; every operation only logs.
#include <string>
#include <vector>

#include "BaseFrame/Common/NativeHelper.h"

namespace Tarvik {

class iOSNativeHelper : public NativeHelper {
public:
    void HideSplashScreen() override;
    void HideKeyboard() override;
    void SendReport(int code) override;
    // An absent optional is a different input from an empty string: the caller has no URL at all,
    // so test it before reading the value.
    void OpenUrl(const std::optional<std::string>& url) override;
    void DownLoadApK(const std::optional<std::string>& url) override;
    void PullNetState() override;
    bool GetHasMicrophone() override;
    void RequestMicrophone() override;
    void RequestInstallPermission() override;
    void RequestHMUpdate(bool bForce) override;

    std::string GetJavaClassName() const;
    std::string GetJson(const std::string& msgType, const std::string& msgData) const;
    std::string CallJava(const std::vector<std::string>& args) const;
    void PermissionGranted(const std::string& name);
    void PermissionDenied(const std::string& name);
    void PermissionDeniedAndDontAskAgain(const std::string& name);

private:
    // Being static, it can log only what its argument says and sees no object state.
    static void Note(const char* operation);
};

}  // namespace Tarvik
