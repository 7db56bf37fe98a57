#pragma once
// Android bridge: each request is a JSON text {"msgtype", "data"} passed to the shell's static Java method
// com.vantle.pellory.JavaBridge.receiveLua; microphone through the Android runtime permission.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BaseFrame/Common/NativeHelper.h"
#include "platform/shell/AndroidJava.h"
#include "platform/shell/Permission.h"

namespace Tarvik {

class AndroidNativeHelper : public NativeHelper {
public:
    static constexpr const char* kMicrophonePermission = "android.permission.RECORD_AUDIO";

    void HideSplashScreen() override;
    void HideKeyboard() override;
    void SendReport(int code) override;
    void OpenUrl(const std::optional<std::string>& url) override;
    void DownLoadApK(const std::optional<std::string>& url) override;
    void PullNetState() override;
    bool GetHasMicrophone() override;
    void RequestMicrophone() override;
    void RequestInstallPermission() override;
    void RequestHMUpdate(bool bForce) override;

    // Created on first use, bound to this bridge, reused for every request.
    std::shared_ptr<Engine::Android::PermissionCallbacks> PermissionCallbacks();

    // The request text; null data becomes the empty object.
    std::string GetJson(const std::string& msgType, const nlohmann::ordered_json* msgData) const;
    // The static Java call; the class handle is released even when the call fails.
    void CallJava(const std::vector<Engine::Android::JavaValue>& args);
    std::string GetJavaClassName() const { return "com.vantle.pellory.JavaBridge"; }
    static EPermissionType GetEPermissionType(const std::string& name);

    void PermissionGranted(const std::string& name);
    void PermissionDenied(const std::string& name);
    void PermissionDeniedAndDontAskAgain(const std::string& name);

private:
    void Send(const std::string& msgType, const nlohmann::ordered_json* msgData = nullptr);

    std::shared_ptr<Engine::Android::PermissionCallbacks> mPermissionCallbacks;
};

}  // namespace Tarvik
