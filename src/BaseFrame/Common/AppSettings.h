#pragma once
// Build settings: read once from the built-in text resource "appsettings" (key TAB value per line) and kept
// in memory; setters change memory only. Also the quality-level and language preferences.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BaseFrame/Common/AppEnums.h"
#include "BaseFrame/Common/ConfigUtil.h"

namespace Tarvik {

class AppSettings {
public:
    using Text = std::optional<std::string>;
    static constexpr const char* kResourceName = "appsettings";
    static constexpr const char* kQualityLevelKey = "VaruzQualityLevel";
    static constexpr const char* kLanguageKey = "VaruzLanguage";

    // Settings access (the dictionary loads on first use; a failed parse is retried on the next access).
    static Text GetValue(const std::string& key);
    static void SetValue(const Text& key, const Text& val);
    static void SetSetting(const Text& key, const Text& val) { SetValue(key, val); }
    static ConfigUtil::KVDictionary& GetSettingDic();
    static ConfigUtil::KVDictionary ReadConfig();
    static void ExportSettings() {}
    static std::string GetExportPath();

    // Server addresses.
    static Text ReadCdn();
    static std::string GetPlatformedCdn();
    static std::string GetForceFileCdn() { return GetPlatformedCdn(); }
    static Text ReadURL();
    static Text GetDownloadURL() { return ReadURL(); }
    static void ExportCdn(const Text& cdn) { SetValue(std::string("cdn"), cdn); }
    static void ExportURL(const Text& url) { SetValue(std::string("url"), url); }

    // Versions.
    static Text GetAppVersion() { return GetValue("appVersion"); }
    static void SetAppVersion(const Text& ver) { SetValue(std::string("appVersion"), ver); }
    static int GetIntAppVersion();
    static Text GetAppResVersion() { return GetValue("appResVersion"); }
    static void SetAppResVersion(const Text& ver) { SetValue(std::string("appResVersion"), ver); }
    static std::string GetDLCVersion(const Text& dlcName);

    // Language and quality.
    static std::string GetLan();
    static void SetLan(const Text& ver) { SetValue(std::string("lan"), ver); }
    static std::string GetLanguage();
    static void SetLanguage(const std::string& lang);
    static int GetQualityLevel();
    static void SetQualityLevel(int level);

    // Packages attached to the default package.
    static std::vector<std::string> GetAttachDLCs();
    static void SetAttachDLCs(const std::vector<std::string>& dlcs);

    // Market and channel.
    static std::string GetBuildNation();
    static std::string GetCurNation() { return GetBuildNation(); }
    static void SetCurNation(const std::string& nation);
    static std::vector<std::string> GetNationList() { return EnumNames<EAppNation>(); }
    static std::string GetChannel();
    static void SetChannel(const std::string& channel);
    static std::vector<std::string> GetChannelList() { return EnumNames<EAppChannel>(); }
    static bool IsGoogle() { return GetChannel() == "Google"; }
    static bool IsOfficial() { return GetChannel() == "Official"; }
    static bool IsIOSChannel() { return GetChannel() == "Apple"; }
    static bool IsHM() { return GetChannel() == "HM"; }
    static bool IsPC() { return GetChannel() == "Windows"; }

    // Numeric ids (a value that is no integer text throws std::invalid_argument).
    static int GetPlatformId();
    static void SetPlatformId(int id) { SetValue(std::string("platform"), std::to_string(id)); }
    static int GetAgentId();
    static void SetAgentId(int id) { SetValue(std::string("agent"), std::to_string(id)); }

    // Platform.
    static std::string GetPlatform();
    static bool IsAndroid();
    static bool IsIOS();
    static bool IsEditor();
    static bool IsDebug() { return false; }

    static std::string GetPrefs(const std::string& key, const std::string& defaultValue);
    static void SetPrefs(const std::string& key, const std::string& value);

    // Where the resource text comes from (tests and the resource layer); it throws when there is none.
    static void SetResourceReader(std::function<std::string()> reader);
    // Forgets the loaded dictionary and the caches.
    static void Reset();
};

}  // namespace Tarvik
