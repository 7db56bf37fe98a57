/*
 * Serves build settings from one in-memory dictionary, filled on first access from an installed
 * reader or else from the built-in resource. Setting getters look keys up through GetValue, which
 * triggers the load, and most supply a default when the entry is absent; setters write to the same
 * dictionary and therefore load it first. The CDN, the URL and the integer version are also cached
 * next to the dictionary and, once filled, stay as they are until Reset. Language and quality
 * level live in the player preferences instead, so Reset does not affect them.
 */
#include "BaseFrame/Common/AppSettings.h"


#include <filesystem>
#include <stdexcept>

#include "platform/assets/Resources.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Application.h"
#include "platform/core/Debug.h"
#include "platform/storage/PlayerPrefs.h"

namespace Tarvik {
namespace {

namespace fs = std::filesystem;
using Engine::Debug;

struct State {
    std::optional<ConfigUtil::KVDictionary> dic;
    AppSettings::Text cdn, url;
    int intAppVersion = 0;
    std::function<std::string()> reader;
};

// The function-local static is built on first call, so settings can be used during static
// initialisation of other translation units.
State& S() {
    static State s;
    return s;
}

std::string ReadBuiltinResource() {
    Engine::RegisterAssetTypes();
    const auto* asset = Engine::Resources::Load<Engine::TextAsset>(AppSettings::kResourceName);
    if (!asset) throw std::runtime_error("AppSettings: built-in resource \"appsettings\" not found");
    return std::string(asset->text());
}

bool IsBlank(const AppSettings::Text& t) { return ConfigUtil::IsBlank(t); }

// Strips trailing slashes of both kinds, so "host/a//" becomes "host/a"; a missing value stays
// missing.
AppSettings::Text TrimSlashes(AppSettings::Text v) {
    if (!v) return v;
    while (!v->empty() && (v->back() == '/' || v->back() == '\\')) v->pop_back();
    return v;
}

// A missing setting counts as 0, while text that does not parse throws; the key serves only to
// name the culprit in the message.
int ToInt32(const AppSettings::Text& v, const char* key) {
    if (!v) return 0;
    int n = 0;
    if (!ParseInt32(*v, n))
        throw std::invalid_argument(std::string("AppSettings: \"") + key + "\" is not an integer: " + *v);
    return n;
}

}  // namespace

ConfigUtil::KVDictionary AppSettings::ReadConfig() {
    std::string text = S().reader ? S().reader() : ReadBuiltinResource();
    return ConfigUtil::ParseKVPair(text);
}

ConfigUtil::KVDictionary& AppSettings::GetSettingDic() {
    // The assignment runs only after ReadConfig has returned, so an exception leaves the
    // dictionary unset. Reset destroys it, so the returned reference must not be kept across that
    // call.
    if (!S().dic) S().dic = ReadConfig();
    return *S().dic;
}

AppSettings::Text AppSettings::GetValue(const std::string& key) {
    auto& d = GetSettingDic();
    auto it = d.find(key);
    if (it == d.end()) return std::nullopt;
    return it->second;
}

// A null value is stored as empty text, so the key then exists and GetValue returns "" rather than
// nothing.
void AppSettings::SetValue(const Text& key, const Text& val) {
    if (!key || key->empty()) return;
    auto& d = GetSettingDic();
    d[*key] = val.value_or(std::string());
}

std::string AppSettings::GetExportPath() {
    return (fs::path(Engine::Application::dataPath()) / "FrameWork/Resources/appsettings.txt").string();
}

AppSettings::Text AppSettings::ReadCdn() {
    if (IsBlank(S().cdn)) S().cdn = TrimSlashes(GetValue("cdn"));
    return S().cdn;
}

std::string AppSettings::GetPlatformedCdn() {
    Text cdn = ReadCdn();
    if (!cdn) throw std::runtime_error("AppSettings: the \"cdn\" setting is missing");
    // The parts are views into the local cdn string, which must outlive the loop.
    auto parts = ConfigUtil::Split(*cdn, '/');
    std::string out;
    // Joins all parts but the last, each followed by a slash: "host/game/v1" gives "host/game/",
    // and a value without a slash gives an empty string.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        out += parts[i];
        out += '/';
    }
    return out;
}

AppSettings::Text AppSettings::ReadURL() {
    if (IsBlank(S().url)) S().url = GetValue("url");
    return S().url;
}

int AppSettings::GetIntAppVersion() {
    // Zero doubles as "not cached yet", so a version that is 0, missing or not an integer is
    // looked up again on each call.
    if (S().intAppVersion != 0) return S().intAppVersion;
    Text v = GetAppVersion();
    int n = 0;
    if (v && ParseInt32(*v, n)) {
        S().intAppVersion = n;
        return n;
    }
    return 0;
}

std::string AppSettings::GetDLCVersion(const Text& dlcName) {
    if (!dlcName || dlcName->empty()) return "1.0.0";
    // The package name itself is the settings key.
    Text v = GetValue(*dlcName);
    return (!v || v->empty()) ? "1.0.0" : *v;
}

std::string AppSettings::GetLan() { return GetValue("lan").value_or("1"); }

std::string AppSettings::GetLanguage() {
    std::string v = GetPrefs(kLanguageKey, "");
    return v.empty() ? "AR" : v;
}

void AppSettings::SetLanguage(const std::string& lang) {
    auto v = EnumParse<EAppLang>(lang, true);
    if (!v) {
        Debug::LogError("错误的语言代码:" + lang);
        return;
    }
    // Stores the enumerator's own name instead of the caller's spelling.
    SetPrefs(kLanguageKey, EnumName(*v));
}

int AppSettings::GetQualityLevel() { return Engine::PlayerPrefs::GetInt(kQualityLevelKey, 0); }
void AppSettings::SetQualityLevel(int level) { Engine::PlayerPrefs::SetInt(kQualityLevelKey, level); }

std::vector<std::string> AppSettings::GetAttachDLCs() {
    Text v = GetValue("attachDLCs");
    std::vector<std::string> out;
    // Without this check, Split would turn an empty value into a list holding one empty name.
    if (IsBlank(v)) return out;
    for (auto p : ConfigUtil::Split(*v, ',')) out.emplace_back(p);
    return out;
}

// The comma is the separator GetAttachDLCs splits on, so a name containing one would be read back
// as two.
void AppSettings::SetAttachDLCs(const std::vector<std::string>& dlcs) {
    std::string joined;
    for (size_t i = 0; i < dlcs.size(); ++i) {
        if (i) joined += ',';
        joined += dlcs[i];
    }
    SetValue(std::string("attachDLCs"), joined);
}

std::string AppSettings::GetBuildNation() {
    Text v = GetValue("nation");
    return IsBlank(v) ? "EG" : *v;
}

void AppSettings::SetCurNation(const std::string& nation) {
    auto v = EnumParse<EAppNation>(nation, true);
    if (!v) {
        Debug::LogError("错误的国家代码:" + nation);
        return;
    }
    SetValue(std::string("nation"), std::string(EnumName(*v)));
}

std::string AppSettings::GetChannel() {
    Text v = GetValue("channel");
    return IsBlank(v) ? "Google" : *v;
}

void AppSettings::SetChannel(const std::string& channel) {
    auto v = EnumParse<EAppChannel>(channel, true);
    if (!v) {
        Debug::LogError("错误的渠道代码:" + channel);
        return;
    }
    SetValue(std::string("channel"), std::string(EnumName(*v)));
}

int AppSettings::GetPlatformId() { return ToInt32(GetValue("platform"), "platform"); }
int AppSettings::GetAgentId() { return ToInt32(GetValue("agent"), "agent"); }

std::string AppSettings::GetPlatform() { return Engine::RuntimePlatformName(Engine::Application::platform()); }
bool AppSettings::IsAndroid() { return Engine::Application::platform() == Engine::RuntimePlatform::Android; }
bool AppSettings::IsIOS() { return Engine::Application::platform() == Engine::RuntimePlatform::IPhonePlayer; }
bool AppSettings::IsEditor() { return Engine::Application::isEditor(); }

std::string AppSettings::GetPrefs(const std::string& key, const std::string& defaultValue) {
    return Engine::PlayerPrefs::GetString(key, defaultValue);
}

void AppSettings::SetPrefs(const std::string& key, const std::string& value) {
    // Blank values are ignored, so this call cannot clear a stored preference.
    if (ConfigUtil::IsBlank(key) || ConfigUtil::IsBlank(value)) return;
    Engine::PlayerPrefs::SetString(key, value);
}

// Installing a reader does not reload anything; a dictionary already loaded stays in use until
// Reset.
void AppSettings::SetResourceReader(std::function<std::string()> reader) { S().reader = std::move(reader); }

// The reader is kept, so the next access loads through it again.
void AppSettings::Reset() {
    S().dic.reset();
    S().cdn.reset();
    S().url.reset();
    S().intAppVersion = 0;
}

}  // namespace Tarvik
