/*
 * Finds out whether a newer application or newer resources exist, and runs the resource download.
 * CoCheckAppUpdate fetches a key-value settings file, and its helpers turn the entries into the
 * download address, the forced-update and notice flags and the notice text, which the boot code
 * reads afterwards. Resource checks and downloads are passed on to the default package of the file
 * system. The confirm routines here answer Yes by themselves; a derived updater can override them
 * to ask the player.
 */
#include "BaseFrame/GameStarter/HUr.h"

#include "BaseFrame/Common/AppSettings.h"
#include "BaseFrame/Common/ComponentExtension.h"
#include "BaseFrame/Common/NativeHelper.h"
#include "BaseFrame/FileSystem/DLC/TarvikPackage.h"
#include "BaseFrame/FileSystem/FileSystem.h"
#include "platform/core/Debug.h"
#include "platform/core/Time.h"
#include "platform/net/HttpClient.h"

namespace Tarvik {

using Engine::Debug;

// Both are defined here, where HttpClient is a complete type, as destroying the client held by
// mHttp requires.
HUr::HUr() = default;
HUr::~HUr() = default;

std::string HUr::GetVersionSettingName() { return AppSettings::GetPlatform() + "_settings.txt"; }

std::int64_t HUr::GetDownloadSize() {
    const auto& dlc = FileSystem::Get().mDefaultDLC;
    // The -1 for a missing package stays below the size of 1 from which the boot starts a
    // download.
    return dlc ? dlc->GetDownloadSize() : -1;
}

std::string HUr::GetLatestFullVersion() const {
    return std::to_string(GetLatestAppVersion()) + "." + std::to_string(GetLatestResVersion());
}

Engine::Routine HUr::Fetch(Engine::Net::HttpRequest request, std::shared_ptr<Engine::Net::HttpResponse> out) {
    if (!mHttp) mHttp = std::make_unique<Engine::Net::HttpClient>();
    // Replies are read into memory: bounded.
    request.maxBodyBytes = TarvikPackage::ByteLimitSetting("maxSettingsBytes", 1u << 20);
    // The flag and the reply are shared with the callback, so a reply that arrives after this
    // routine was dropped still writes to live memory.
    auto done = std::make_shared<bool>(false);
    mHttp->Send(std::move(request), [out, done](Engine::Net::HttpResponse r) {
        *out = std::move(r);
        *done = true;
    });
    Engine::WaitUntil answered([done] { return *done; });
    co_await answered;
}

// A failure on the way logs, or on a blank reply just returns, and leaves the flags as they were.
// The caller then goes on booting with those values, so an unreachable server does not block the
// start.
Engine::Routine HUr::CoCheckAppUpdate() {
    // Asked for before the request, so that IsOnWifi has a network state to read once the settings
    // have arrived.
    if (NativeHelper* helper = NativeHelper::Get()) helper->PullNetState();
    std::optional<std::string> name, base;
    try {
        name = GetVersionSettingName();
        base = AppSettings::GetForceFileCdn();
    } catch (const std::exception& e) {
        Debug::LogError(e.what());
        co_return;
    }
    if (ConfigUtil::IsBlank(base) || ConfigUtil::IsBlank(name)) {
        Debug::LogError("cdn或者version为空");
        co_return;
    }
    // Joined without a separator, so the base address has to bring its own trailing slash.
    const std::string url = *base + *name;
    Debug::Log("检查强更文件地址->:" + url);
    auto response = std::make_shared<Engine::Net::HttpResponse>();
    Engine::Net::HttpRequest request = ComponentExtension::GetAntiCacheRequest(url, kRequestTimeout);
    // The reply decides on forced updates and names the package to install, hence the stricter
    // rule for this request.
    request.hopRule = Engine::Net::RequireHttpsOrLoopback;
    co_await Fetch(std::move(request), response);
    if (!response->ok()) {
        Debug::LogWarning("update settings not read: " + response->Describe());
        co_return;
    }
    if (ConfigUtil::IsBlank(response->body)) co_return;
    ConfigUtil::KVDictionary dic;
    try {
        dic = ConfigUtil::ParseKVPair(response->body);
    } catch (const std::exception& e) {
        Debug::LogError(std::string("读取versionsetting错误") + e.what());
        co_return;
    }
    mSettingDic = dic;
    TryGetDownloadUrl(dic);
    GetForceUpdateInfo(dic);
    GetNewAppVersionInfo(dic);
    // Must come last: the dictionary is moved into the routine, while the three calls above still
    // read it.
    co_await GetNewVersionInfoText(std::move(dic));
}

// A missing key or a refused address keeps the earlier mDownloadUrl. An empty value is accepted
// and clears it.
void HUr::TryGetDownloadUrl(const ConfigUtil::KVDictionary& dic) {
    auto it = dic.find(sDownloadUrl);
    if (it == dic.end()) return;
    // The address of an application package to install: only over https (plain http to this machine for tests).
    if (!it->second.empty() && !Engine::Net::IsHttpsOrLoopback(it->second)) {
        Debug::LogError("downloadUrl ignored, it is not an https address: " + it->second);
        return;
    }
    mDownloadUrl = it->second;
}

void HUr::GetForceUpdateInfo(const ConfigUtil::KVDictionary& dic) {
    auto it = dic.find(sFoceUpdateKey);
    if (it == dic.end()) return;
    int remote = 0, local = 0;
    if (!ParseInt32(it->second, remote)) {
        Debug::LogError("remote错误" + it->second);
        return;
    }
    auto localText = AppSettings::GetAppVersion();
    if (!localText || !ParseInt32(*localText, local)) {
        Debug::LogError("localersion错误" + it->second);
        return;
    }
    // A forced update needs a strictly lower local number: local 5 with remote 6 forces it, 6 with
    // 6 does not.
    mForceAppUpdate = local < remote;
}

void HUr::GetNewAppVersionInfo(const ConfigUtil::KVDictionary& dic) {
    auto it = dic.find(sLatestAppVersionKey);
    if (it == dic.end()) return;
    int value = 0, local = 0;
    if (!ParseInt32(it->second, value)) {
        Debug::LogError("newApppversion错误" + it->second);
        return;
    }
    mLatestVersion = value;
    auto localText = AppSettings::GetAppVersion();
    // The number to compare sits above the low 16 bits: 393219 is 6 * 65536 + 3, so the shift
    // gives 6, and a local version of 5 raises the notice.
    if (localText && ParseInt32(*localText, local)) mNoticeNewApp = local < (value >> 16);
    else Debug::LogError("localersion错误" + it->second);

    auto tips = dic.find(sUpdateAppTipsType);
    if (tips == dic.end()) return;
    // The tips type can only withdraw the notice, not raise it. With a missing or unreadable type
    // the result of the version comparison stands.
    auto type = EnumParse<EUpdateTipsType>(tips->second, false);
    if (!type) {
        Debug::LogError("upType错误:" + tips->second);
        return;
    }
    if (*type == EUpdateTipsType::OnWifi) {
        if (!IsOnWifi()) mNoticeNewApp = false;
    } else if (*type == EUpdateTipsType::Never) {
        mNoticeNewApp = false;
    }
}

bool HUr::IsOnWifi() const {
    NativeHelper* helper = NativeHelper::Get();
    // An unknown network counts as not being on Wi-Fi, so a notice limited to Wi-Fi stays hidden.
    if (!helper) {
        Debug::Log("helper netstate:null");
        return false;
    }
    const auto state = helper->GetNetState();
    const char* name = state == NativeHelper::ENetState::Wifi   ? "Wifi"
                       : state == NativeHelper::ENetState::None ? "None"
                                                                : "Celluar";
    Debug::Log(std::string("helper netstate:") + name);
    return state == NativeHelper::ENetState::Wifi;
}

// Takes the dictionary by value, because a reference could dangle while the routine is suspended.
// A failed or blank reply leaves the previous text in place.
Engine::Routine HUr::GetNewVersionInfoText(ConfigUtil::KVDictionary dic) {
    auto it = dic.find(sNewVersionInfoKey);
    if (it == dic.end() || ConfigUtil::IsBlank(it->second)) co_return;
    auto response = std::make_shared<Engine::Net::HttpResponse>();
    co_await Fetch(ComponentExtension::GetAntiCacheRequest(it->second, kRequestTimeout), response);
    if (response->ok() && !ConfigUtil::IsBlank(response->body)) mNewVersionInfoText = response->body;
}

Engine::Routine HUr::CoCheckUpdate() {
    auto dlc = FileSystem::Get().mDefaultDLC;
    if (!dlc) co_return;
    co_await dlc->CheckUpdate();
}

Engine::Routine HUr::CoDoUpdate() { co_await CoStartUpdate(); }

Engine::Routine HUr::CoStartUpdate() {
    auto dlc = FileSystem::Get().mDefaultDLC;
    if (!dlc) co_return;
    // The progress callback is handed to the package and may be called when this component is
    // already gone, so it goes through a Ref.
    Engine::Ref<HUr> self(this);
    std::function<void(float)> onPercent = [self](float p) {
        if (self) self->SetProgress(p);
    };
    co_await dlc->UpdateAsset(onPercent);
}

Engine::Routine HUr::CoWaitForConfirm() {
    // Answers at once, so an updater without a window accepts the update and the boot does not
    // stall.
    mConfirmState = EConfirmUpdate::Yes;
    co_return;
}

Engine::Routine HUr::CoWaitForUpdateAppConfirm() {
    mConfirmState = EConfirmUpdate::Yes;
    co_return;
}

Engine::Routine HUr::CoWaitForHMUpdate() {
    // Measured in real time, so a changed time scale does not stretch or shorten the wait.
    const double end = Engine::Time::realtimeSinceStartupAsDouble() + kHMUpdateWaitSeconds;
    for (;;) {
        NativeHelper* helper = NativeHelper::Get();
        // Anything but a pending request ends the wait, so the request must have been made before
        // this routine starts.
        if (!helper || helper->GetEHMUpdate() != NativeHelper::EHMUpdate::Requesting) co_return;
        if (Engine::Time::realtimeSinceStartupAsDouble() >= end) {
            Debug::LogError("no answer to the HM update request in " + std::to_string(static_cast<int>(kHMUpdateWaitSeconds)) +
                            " s; the boot goes on");
            co_return;
        }
        co_await Engine::NextFrame{};
    }
}

}  // namespace Tarvik
