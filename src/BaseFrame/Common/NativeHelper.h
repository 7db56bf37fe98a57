/*
 * Defines how game code and a platform shell work together. Requests go out through the pure
 * virtual methods, and replies come back as text through OnReceiveMsg, which updates the cached
 * fields or raises events. A getter therefore gives the last reply received, or the field's
 * initial value before the first one, unless a platform variant overrides it.
 */
#pragma once
// The one component that talks to the native shell: requests, reply dispatch, cached states and events.
// Whichever platform variant wakes is published as Singleton<NativeHelper>.
#include <optional>
#include <string>

#include "BaseFrame/Common/EPermissionType.h"
#include "BaseFrame/Common/Singleton.h"
#include "platform/core/Event.h"

namespace Tarvik {

class NativeHelper : public Singleton<NativeHelper> {
public:
    // These values are internal; OnNetState translates the shell's numbers, so they must not be
    // cast directly.
    enum class ENetState : int { Celluar = 0, None = 1, Wifi = 2 };
    enum class EInstallPermission : int { Requesting = 0, Denied = 1, Granted = 2 };
    enum class EHMUpdate : int { Requesting = 0, Cancle = 1, Error = 2, Done = 3 };

    // A reply from the shell.
    struct JsonData {
        // Must hold more than blanks, or the reply is logged and dropped.
        std::optional<std::string> name;
        std::optional<std::string> data;
    };

    // These four texts are compared exactly with a reply's "name"; a changed spelling would send
    // that reply to onReceiveMsgEvent instead.
    static constexpr const char* sDownloadProgress = "DownloadProgress";
    static constexpr const char* sOnNetStateBack = "csharpGetNetState";
    static constexpr const char* sOnInstallBack = "csharpInstallPermission";
    static constexpr const char* sHMUpdate = "csharpHMUpdate";
    // The operation the shell calls on the bridge object.
    static constexpr const char* kReceiveMethod = "OnReceiveMsg";

    void Awake() override;

    // One reply text {"name": ..., "data": ...}; malformed replies are logged and ignored.
    virtual void OnReceiveMsg(const std::string& msg);
    // Virtual, like the next getter, so that a variant can answer without a shell: WinNativeHelper
    // reports installs as Granted whatever the cached field says.
    virtual EHMUpdate GetEHMUpdate() { return mHmUpdate; }
    virtual EInstallPermission GetEInstallPermission() { return mInstallPermission; }
    ENetState GetNetState() const { return mNetState; }

    virtual void HideSplashScreen() = 0;
    virtual void HideKeyboard() = 0;
    virtual void SendReport(int code) = 0;
    virtual void OpenUrl(const std::optional<std::string>& url) = 0;
    virtual void DownLoadApK(const std::optional<std::string>& url) = 0;
    // Gives no result itself; read GetNetState or listen to onNetStateBack.
    virtual void PullNetState() = 0;
    virtual bool GetHasMicrophone() = 0;
    virtual void RequestMicrophone() = 0;
    virtual void RequestInstallPermission() = 0;
    virtual void RequestHMUpdate(bool bForce) = 0;

    // These three let code outside the class raise the permission events; they change no cached
    // state.
    void InvokePermissionGranted(EPermissionType type) { onPermissionGranted.Invoke(type); }
    void InvokePermissionDenied(EPermissionType type) { onPermissionDenied.Invoke(type); }
    void InvokePermissionDeniedAndDontAskAgain(EPermissionType type) { onPermissionDeniedAndDontAskAgain.Invoke(type); }

    // Gets the name and data of replies that match none of the four names above.
    Engine::Event<const std::string&, const std::string&> onReceiveMsgEvent;
    Engine::Event<long long, long long> onDownloadProgressChange;
    Engine::Event<ENetState> onNetStateBack;
    Engine::Event<EPermissionType> onPermissionGranted;
    Engine::Event<EPermissionType> onPermissionDenied;
    Engine::Event<EPermissionType> onPermissionDeniedAndDontAskAgain;

    // Until a reply arrives this reads as Celluar, the same as a reported cellular state.
    ENetState mNetState = ENetState::Celluar;
    EInstallPermission mInstallPermission = EInstallPermission::Requesting;
    EHMUpdate mHmUpdate = EHMUpdate::Requesting;

private:
    void OnDownloadProgress(const std::string& data);
    void OnNetState(const std::string& data);
    void OnInstallPermission(const std::string& data);
    void OnHMUpdate(const std::string& data);
};

}  // namespace Tarvik
