#pragma once
// The boot's updater: reads the platform's update-settings file (forced update, new-application notice,
// download address, release notes) and drives the default package's resource check and download. Its
// confirm hooks answer Yes at once; GUIHUr asks the user through the boot scene's confirm window.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "BaseFrame/Common/AppEnums.h"
#include "BaseFrame/Common/ConfigUtil.h"
#include "BaseFrame/Common/Singleton.h"
#include "platform/core/Routine.h"
#include "platform/net/HttpRequest.h"

namespace Engine::Net {
class HttpClient;
}

namespace Tarvik {

class HUr : public Singleton<HUr> {
public:
    enum class EConfirmUpdate : int { None = 0, Yes = 1, Skip = 2, Force = 3 };
    enum class EUpdateTipsType : int { Always = 0, OnWifi = 1, Never = 2 };

    static constexpr const char* sFoceUpdateKey = "forceAppUpdate";
    static constexpr const char* sLatestAppVersionKey = "latestAppVersion";
    static constexpr const char* sDownloadUrl = "downloadUrl";
    static constexpr const char* sUpdateAppTipsType = "updateAppTipsType";
    static constexpr const char* sNewVersionInfoKey = "newVersionInfo";
    static constexpr int kRequestTimeout = 6;
    // Longest wait for the shell's answer to an HM update request (real time).
    static constexpr double kHMUpdateWaitSeconds = 600;

    HUr();
    ~HUr() override;

    EConfirmUpdate mConfirmState = EConfirmUpdate::None;
    std::string mDownloadUrl;
    bool mForceAppUpdate = false;
    int32_t mLatestVersion = 0;
    std::optional<std::string> mNewVersionInfoText;
    bool mNoticeNewApp = false;
    float mProgress = 0;
    std::optional<ConfigUtil::KVDictionary> mSettingDic;

    Engine::Routine CoCheckAppUpdate();
    bool IsForceAppUpdate() const { return mForceAppUpdate; }
    bool IsNoticeNewApp() const { return mNoticeNewApp; }
    const std::string& GetDownloadUrl() const { return mDownloadUrl; }
    const std::optional<std::string>& GetNewVersionInfoText() const { return mNewVersionInfoText; }
    // "<application>.<resource>" of the latest version.
    std::string GetLatestFullVersion() const;
    int GetLatestAppVersion() const { return mLatestVersion >> 16; }
    int GetLatestResVersion() const { return static_cast<int>(static_cast<uint32_t>(mLatestVersion) & 0xFFFFu); }
    // The platform's name followed by "_settings.txt".
    static std::string GetVersionSettingName();
    // Bytes the default package still has to download (-1 before any check or without a default package).
    static std::int64_t GetDownloadSize();

    Engine::Routine CoCheckUpdate();
    Engine::Routine CoDoUpdate();
    float GetProgress() const { return mProgress; }
    void SetProgress(float val) { mProgress = val > -1 ? val : 1; }
    EConfirmUpdate GetConfirmUpdate() const { return mConfirmState; }
    void SetConfirmUpdate(EConfirmUpdate state) { mConfirmState = state; }

    virtual void ShowForceUpdateAppTip() {}
    virtual Engine::Routine CoWaitForConfirm();
    virtual Engine::Routine CoWaitForUpdateAppConfirm();
    virtual Engine::Routine CoWaitForHMUpdate();
    virtual void NaviToAppUpdate() {}

    void TryGetDownloadUrl(const ConfigUtil::KVDictionary& dic);
    void GetForceUpdateInfo(const ConfigUtil::KVDictionary& dic);
    void GetNewAppVersionInfo(const ConfigUtil::KVDictionary& dic);
    Engine::Routine GetNewVersionInfoText(ConfigUtil::KVDictionary dic);
    bool IsOnWifi() const;

protected:
    Engine::Routine CoStartUpdate();
    // Sends request and waits for its answer, stored in *out.
    Engine::Routine Fetch(Engine::Net::HttpRequest request, std::shared_ptr<Engine::Net::HttpResponse> out);

private:
    std::unique_ptr<Engine::Net::HttpClient> mHttp;
};

template <> struct EnumMembers<HUr::EUpdateTipsType> {
    static constexpr EnumMember<HUr::EUpdateTipsType> list[] = {{"Always", HUr::EUpdateTipsType::Always},
                                                                {"OnWifi", HUr::EUpdateTipsType::OnWifi},
                                                                {"Never", HUr::EUpdateTipsType::Never}};
};

}  // namespace Tarvik
