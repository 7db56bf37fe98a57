/*
 * Registers the framework's C++ types with a Lua state so that scripts can call them. One public
 * entry point runs the registration groups in a fixed order: enumerations, settings, the native
 * helper family, and then the small helpers and singletons. The groups share only the Lua state
 * passed to them and keep no data of their own. Script-side names are string literals separate
 * from the C++ identifiers, so changing a literal breaks scripts without any build error.
 */
#include "BaseFrame/Common/BaseFrameCommonLua.h"

#include "BaseFrame/Common/AndroidNativeHelper.h"
#include "BaseFrame/Common/AppSettings.h"
#include "BaseFrame/Common/CoManager.h"
#include "BaseFrame/Common/ComponentExtension.h"
#include "BaseFrame/Common/Extensions.h"
#include "BaseFrame/Common/LuaEventAccess.h"
#include "BaseFrame/Common/SingletonLua.h"
#include "BaseFrame/Common/WebGLBridge.h"
#include "BaseFrame/Common/WindowsUtil.h"
#include "BaseFrame/Common/WinNativeHelper.h"
#include "BaseFrame/Common/iOSNativeHelper.h"

namespace Tarvik {
namespace {

namespace L = Engine::Lua;
using Text = AppSettings::Text;

// Walks the member list of the enumeration, so an enumerator added to EnumMembers<E>::list reaches
// scripts without a change here. The path is the dotted name scripts use.
template <class E>
void PublishEnum(L::LuaState& lua, const std::string& path) {
    L::Enum<E> e(lua, path);
    for (const auto& m : EnumMembers<E>::list) e.Value(m.name, m.value);
}

void PublishEnums(L::LuaState& lua) {
    PublishEnum<EAppChannel>(lua, "Tarvik.EAppChannel");
    PublishEnum<EAppNation>(lua, "Tarvik.EAppNation");
    PublishEnum<EAppLang>(lua, "Tarvik.EAppLang");
    PublishEnum<EQualitySetting>(lua, "Tarvik.EQualitySetting");
    PublishEnum<EDomain>(lua, "Tarvik.EDomain");
    // This enumeration is spelled out by hand instead of going through PublishEnum, so a new
    // permission type must be added to this chain before scripts can see it.
    L::Enum<EPermissionType>(lua, "Tarvik.EPermissionType")
        .Value("None", EPermissionType::None).Value("Camera", EPermissionType::Camera)
        .Value("Microphone", EPermissionType::Microphone).Value("FineLocation", EPermissionType::FineLocation)
        .Value("CoarseLocation", EPermissionType::CoarseLocation)
        .Value("ExternalStorageRead", EPermissionType::ExternalStorageRead)
        .Value("ExternalStorageWrite", EPermissionType::ExternalStorageWrite)
        .Value("InstallPermission", EPermissionType::InstallPermission);
}

// Functions without arguments or with plain int arguments are bound by pointer, while those taking
// text or lists by const reference go through small lambdas. Text is an optional string, so a
// wrapped setter can be handed no value at all, which SetValue then stores as empty text.
void PublishAppSettings(L::LuaState& lua) {
    using A = AppSettings;
    // Scripts can write any key through SetSetting but get no generic getter; the CDN is readable
    // only through GetPlatformedCdn and GetForceFileCdn, and the URL only through GetDownloadURL.
    // Those answers are cached once they are filled, so ExportCdn and ExportURL have to run before
    // the first read to take effect. Apart from load errors, the CDN getters throw when the
    // setting is missing, and GetPlatformId and GetAgentId throw when the text is not an integer.
    L::Class<A>(lua, "Tarvik.AppSettings")
        .Static("SetSetting", [](Text k, Text v) { A::SetSetting(k, v); })
        .Static("ExportSettings", &A::ExportSettings)
        .Static("GetPlatformedCdn", &A::GetPlatformedCdn)
        .Static("GetForceFileCdn", &A::GetForceFileCdn)
        .Static("GetDownloadURL", &A::GetDownloadURL)
        .Static("ExportCdn", [](Text v) { A::ExportCdn(v); })
        .Static("ExportURL", [](Text v) { A::ExportURL(v); })
        .Static("GetAppVersion", &A::GetAppVersion)
        .Static("SetAppVersion", [](Text v) { A::SetAppVersion(v); })
        .Static("GetIntAppVersion", &A::GetIntAppVersion)
        .Static("GetAppResVersion", &A::GetAppResVersion)
        .Static("SetAppResVersion", [](Text v) { A::SetAppResVersion(v); })
        .Static("GetDLCVersion", [](Text name) { return A::GetDLCVersion(name); })
        .Static("GetLan", &A::GetLan)
        .Static("SetLan", [](Text v) { A::SetLan(v); })
        .Static("GetLanguage", &A::GetLanguage)
        .Static("SetLanguage", [](const std::string& v) { A::SetLanguage(v); })
        .Static("GetQualityLevel", &A::GetQualityLevel)
        .Static("SetQualityLevel", &A::SetQualityLevel)
        .Static("GetAttachDLCs", &A::GetAttachDLCs)
        .Static("SetAttachDLCs", [](const std::vector<std::string>& v) { A::SetAttachDLCs(v); })
        .Static("GetBuildNation", &A::GetBuildNation)
        .Static("GetCurNation", &A::GetCurNation)
        .Static("SetCurNation", [](const std::string& v) { A::SetCurNation(v); })
        .Static("GetNationList", &A::GetNationList)
        .Static("GetChannel", &A::GetChannel)
        .Static("SetChannel", [](const std::string& v) { A::SetChannel(v); })
        .Static("GetChannelList", &A::GetChannelList)
        .Static("IsGoogle", &A::IsGoogle)
        .Static("IsOfficial", &A::IsOfficial)
        .Static("IsIOSChannel", &A::IsIOSChannel)
        .Static("IsHM", &A::IsHM)
        .Static("IsPC", &A::IsPC)
        .Static("GetPlatformId", &A::GetPlatformId)
        .Static("SetPlatformId", &A::SetPlatformId)
        .Static("GetAgentId", &A::GetAgentId)
        .Static("SetAgentId", &A::SetAgentId)
        .Static("GetPlatform", &A::GetPlatform)
        .Static("IsAndroid", &A::IsAndroid)
        .Static("IsIOS", &A::IsIOS)
        .Static("IsEditor", &A::IsEditor)
        .Static("IsDebug", &A::IsDebug);
}

// The base class is registered before the platform classes that name it as their base, and its
// nested enumerations use paths that extend its own.
void PublishNativeHelper(L::LuaState& lua) {
    using N = NativeHelper;
    // Events are exposed as methods through LuaEventAccess, each keeping the name of its C++
    // member. OpenUrl and DownLoadApK are wrapped so that they take an optional string by value.
    // The message-name constants are given getters only, and each read builds a fresh std::string
    // from the constant.
    L::Class<N>(lua, "Tarvik.NativeHelper")
        .Base<Engine::MonoBehaviour>()
        .Method("OnReceiveMsg", &N::OnReceiveMsg)
        .Method("GetNetState", &N::GetNetState)
        .Method("GetEHMUpdate", &N::GetEHMUpdate)
        .Method("GetEInstallPermission", &N::GetEInstallPermission)
        .Method("HideSplashScreen", &N::HideSplashScreen)
        .Method("HideKeyboard", &N::HideKeyboard)
        .Method("SendReport", &N::SendReport)
        .Method("OpenUrl", [](N& n, std::optional<std::string> url) { n.OpenUrl(url); })
        .Method("DownLoadApK", [](N& n, std::optional<std::string> url) { n.DownLoadApK(url); })
        .Method("PullNetState", &N::PullNetState)
        .Method("GetHasMicrophone", &N::GetHasMicrophone)
        .Method("RequestMicrophone", &N::RequestMicrophone)
        .Method("RequestInstallPermission", &N::RequestInstallPermission)
        .Method("RequestHMUpdate", &N::RequestHMUpdate)
        .Method("InvokePermissionGranted", &N::InvokePermissionGranted)
        .Method("InvokePermissionDenied", &N::InvokePermissionDenied)
        .Method("InvokePermissionDeniedAndDontAskAgain", &N::InvokePermissionDeniedAndDontAskAgain)
        .Method("onReceiveMsgEvent", LuaEventAccess(&N::onReceiveMsgEvent))
        .Method("onDownloadProgressChange", LuaEventAccess(&N::onDownloadProgressChange))
        .Method("onNetStateBack", LuaEventAccess(&N::onNetStateBack))
        .Method("onPermissionGranted", LuaEventAccess(&N::onPermissionGranted))
        .Method("onPermissionDenied", LuaEventAccess(&N::onPermissionDenied))
        .Method("onPermissionDeniedAndDontAskAgain", LuaEventAccess(&N::onPermissionDeniedAndDontAskAgain))
        .Field("mNetState", &N::mNetState)
        .Field("mInstallPermission", &N::mInstallPermission)
        .Field("mHmUpdate", &N::mHmUpdate)
        .StaticProperty("sDownloadProgress", [] { return std::string(N::sDownloadProgress); })
        .StaticProperty("sOnNetStateBack", [] { return std::string(N::sOnNetStateBack); })
        .StaticProperty("sOnInstallBack", [] { return std::string(N::sOnInstallBack); })
        .StaticProperty("sHMUpdate", [] { return std::string(N::sHMUpdate); });
    // The spellings "Celluar" here and "Cancle" below are the names scripts must use; correcting
    // them would break existing script code.
    L::Enum<N::ENetState>(lua, "Tarvik.NativeHelper.ENetState")
        .Value("Celluar", N::ENetState::Celluar).Value("None", N::ENetState::None).Value("Wifi", N::ENetState::Wifi);
    L::Enum<N::EInstallPermission>(lua, "Tarvik.NativeHelper.EInstallPermission")
        .Value("Requesting", N::EInstallPermission::Requesting).Value("Denied", N::EInstallPermission::Denied)
        .Value("Granted", N::EInstallPermission::Granted);
    L::Enum<N::EHMUpdate>(lua, "Tarvik.NativeHelper.EHMUpdate")
        .Value("Requesting", N::EHMUpdate::Requesting).Value("Cancle", N::EHMUpdate::Cancle)
        .Value("Error", N::EHMUpdate::Error).Value("Done", N::EHMUpdate::Done);
    // The platform classes publish no members of their own; what scripts can call on them comes
    // through the base registration above.
    L::Class<AndroidNativeHelper>(lua, "Tarvik.AndroidNativeHelper").Base<N>();
    L::Class<iOSNativeHelper>(lua, "Tarvik.iOSNativeHelper").Base<N>();
    L::Class<WinNativeHelper>(lua, "Tarvik.WinNativeHelper").Base<N>();
    // Singleton access is published for the base type alone, so scripts ask for NativeHelper
    // whichever platform they run on.
    PublishSingletonAccess<N>(lua, "NativeHelper");
}

void PublishOthers(L::LuaState& lua) {
    // Only the two page-facing calls are listed; anything else comes from the MonoBehaviour base.
    L::Class<WebGLBridge>(lua, "Tarvik.WebGLBridge")
        .Base<Engine::MonoBehaviour>()
        .Method("JsCallApp", &WebGLBridge::JsCallApp)
        .Method("GetUrlParam", &WebGLBridge::GetUrlParam);
    PublishSingletonAccess<WebGLBridge>(lua, "WebGLBridge");
    // No methods are listed, because scripts need just the component itself and what MonoBehaviour
    // offers, reached through the singleton access on the next line.
    L::Class<CoManager>(lua, "Tarvik.CoManager").Base<Engine::MonoBehaviour>();
    PublishSingletonAccess<CoManager>(lua, "CoManager");
    // Both null tests take a raw LuaRef, so they accept a value of whatever type the script
    // passes. IsDestroyed answers false for every argument, nil included.
    L::Class<Extensions>(lua, "Tarvik.Extensions")
        .Static("GetRandomIntString", &Extensions::GetRandomIntString)
        // Only nil is null: a destroyed engine object still referenced is not.
        .Static("IsNull", [](L::LuaRef obj) { return obj.IsNil(); })
        .Static("IsDestroyed", [](L::LuaRef) { return false; });
    // The result is a signed int: "UI" has index 5 and gives 32, while an unknown name sets bit 31
    // and reaches the script as a negative number.
    L::Class<ComponentExtension>(lua, "Tarvik.ComponentExtension")
        .Static("NameToLayerMask", &ComponentExtension::NameToLayerMask);
}

}  // namespace

// A new group of bindings needs its own function in the unnamed namespace above and a call here,
// placed after the groups whose types it uses as a base.
void PublishBaseFrameCommon(L::LuaState& lua) {
    PublishEnums(lua);
    PublishAppSettings(lua);
    PublishNativeHelper(lua);
    PublishOthers(lua);
    PublishWindowsUtil(lua);
}

}  // namespace Tarvik
