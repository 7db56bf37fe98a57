/*
 * Describes the boot components twice, for two different users. RegisterGameStarterTypes gives the
 * engine's type system names, base types, fields and methods, so that components can be handled by
 * name; PublishGameStarter gives a Lua state the smaller set of classes that scripts may reach.
 * The registration runs once per process, while publication has no such guard and acts on
 * whichever state it is given. The two lists are independent, so a new member has to be added to
 * each side that needs it.
 */
#include "BaseFrame/GameStarter/BootTypes.h"

#include <mutex>

#include "BaseFrame/Common/SingletonLua.h"
#include "BaseFrame/GameStarter/BootScreens.h"
#include "BaseFrame/GameStarter/DontDestroyProxy.h"
#include "BaseFrame/GameStarter/GUIHUr.h"
#include "BaseFrame/GameStarter/GameStarter.h"
#include "BaseFrame/GameStarter/UIConfirmUpdateWindow.h"
#include "BaseFrame/GameStarter/UIDownloadApkWindow.h"
#include "BaseFrame/GameStarter/UIProgressBar.h"
#include "platform/core/TypeInfo.h"
#include "platform/lua/Lua.h"
#include "platform/ui/UITypes.h"

namespace Tarvik {

// May be called repeatedly and from several threads: call_once runs the body once, and concurrent
// callers wait until it has finished. If the body throws, the flag stays unset and the next call
// starts again from the top.
void RegisterGameStarterTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        using Engine::MonoBehaviour;
        using Engine::TypeInfo;
        // The UI types come first because fields registered further down refer to UI components
        // such as labels.
        Engine::RegisterUITypes();
        // The quoted names are the lookup keys, separate from the C++ identifiers. Renaming a
        // member in C++ leaves its key unchanged, and changing a key breaks data that still uses
        // the old one.
        TypeInfo::Register<GameStarter, MonoBehaviour>("Tarvik.GameStarter")
            .Field("mStartSceneName", &GameStarter::mStartSceneName)
            .Field("windowCanvas", &GameStarter::windowCanvas);
        TypeInfo::Register<DontDestroyProxy, MonoBehaviour>("Tarvik.DontDestroyProxy");
        TypeInfo::Register<HUr, MonoBehaviour>("Tarvik.HUr");
        // Names HUr as its base, so it follows the registration of HUr directly above.
        TypeInfo::Register<GUIHUr, HUr>("Tarvik.GUIHUr");
        // The typed member pointer selects the float signature. A bare &UIProgressBar::SetProgress
        // could not be resolved by a template parameter if the name has several overloads.
        void (UIProgressBar::*setProgress)(float) = &UIProgressBar::SetProgress;
        TypeInfo::Register<UIProgressBar, MonoBehaviour>("Tarvik.UIProgressBar")
            .Field("progSlider", &UIProgressBar::progSlider)
            .Field("mLabel", &UIProgressBar::mLabel)
            .Method("SetProgress", setProgress);
        using W = UIConfirmUpdateWindow;
        // The five On... handlers are registered as methods next to the buttons, which makes them
        // reachable by name as well as from C++.
        TypeInfo::Register<W, MonoBehaviour>("Tarvik.UIConfirmUpdateWindow")
            .Field("mText", &W::mText)
            .Field("mRoot", &W::mRoot)
            .Field("mForceBtn", &W::mForceBtn)
            .Field("mOkBtn", &W::mOkBtn)
            .Field("mSkipBtn", &W::mSkipBtn)
            .Field("mUpdateAppBtn", &W::mUpdateAppBtn)
            .Field("mNoPermissionBtn", &W::mNoPermissionBtn)
            .Field("mScrollVertical", &W::mScrollVertical)
            .Field("mDownloadUrl", &W::mDownloadUrl)
            .Method("OnConfirm", &W::OnConfirm)
            .Method("OnSkip", &W::OnSkip)
            .Method("OnForce", &W::OnForce)
            .Method("OnUpdateApp", &W::OnUpdateApp)
            .Method("OnOpenDownload", &W::OnOpenDownload);
        TypeInfo::Register<UIDownloadApkWindow, MonoBehaviour>("Tarvik.UIDownloadApkWindow")
            .Field("mBar", &UIDownloadApkWindow::mBar)
            .Field("mTipText", &UIDownloadApkWindow::mTipText)
            .Field("mSmoothSpeed", &UIDownloadApkWindow::mSmoothSpeed);
        TypeInfo::Register<UIHUInfo, MonoBehaviour>("Tarvik.UIHUInfo")
            .Field("mBar", &UIHUInfo::mBar)
            .Field("mText", &UIHUInfo::mText);
        // mProgress is registered too, so a template can replace the 0.1 starting value of the
        // creeping bar.
        TypeInfo::Register<UIInitLoading, MonoBehaviour>("Tarvik.UIInitLoading")
            .Field("mBar", &UIInitLoading::mBar)
            .Field("mText", &UIInitLoading::mText)
            .Field("mProgress", &UIInitLoading::mProgress);
        // Only the interval is listed. The tips and the current index are left out because Awake
        // fills them from the channel and the saved preferences.
        TypeInfo::Register<InitTipsPlayer, MonoBehaviour>("Tarvik.InitTipsPlayer")
            .Field("mInterval", &InitTipsPlayer::mInterval);
        TypeInfo::Register<UIInitTips, MonoBehaviour>("Tarvik.UIInitTips").Field("mText", &UIInitTips::mText);
    });
}

void PublishGameStarter(Engine::Lua::LuaState& lua) {
    namespace L = Engine::Lua;
    // Scripts may move the boot to another stage through SetStage, but LoadProgress and
    // LoadPercent have getters only. The windowCanvas accessors convert between the Ref kept in
    // C++ and the plain object pointer used by scripts.
    L::Class<GameStarter>(lua, "Tarvik.GameStarter")
        .Base<Engine::MonoBehaviour>()
        .Method("GetStage", &GameStarter::GetStage)
        .Method("SetStage", &GameStarter::SetStage)
        .Property("LoadProgress", [](const GameStarter& g) { return g.LoadProgress; })
        .Property("LoadPercent", [](const GameStarter& g) { return g.LoadPercent(); })
        .Property("windowCanvas", [](const GameStarter& g) { return g.windowCanvas.get(); },
                  [](GameStarter& g, Engine::GameObject* go) { g.windowCanvas = Engine::Ref<Engine::GameObject>(go); })
        .StaticProperty("msMaxLoadProgress", [] { return GameStarter::msMaxLoadProgress; });
    using S = GameStarter::EStartStage;
    // The stage names are needed by scripts that compare GetStage or call SetStage.
    L::Enum<S>(lua, "Tarvik.GameStarter.EStartStage")
        .Value("Invalid", S::Invalid).Value("HU", S::HU).Value("InitEnv", S::InitEnv);
    PublishSingletonAccess<GameStarter>(lua, "GameStarter");

    // GetDownloadSize is static in C++, yet it is published through a lambda that ignores its
    // instance, so scripts call it on the updater like its neighbours. GetVersionSettingName, by
    // contrast, is published as a static.
    L::Class<HUr>(lua, "Tarvik.HUr")
        .Base<Engine::MonoBehaviour>()
        .Method("CoCheckAppUpdate", &HUr::CoCheckAppUpdate)
        .Method("IsForceAppUpdate", &HUr::IsForceAppUpdate)
        .Method("IsNoticeNewApp", &HUr::IsNoticeNewApp)
        .Method("GetDownloadUrl", [](const HUr& h) { return h.GetDownloadUrl(); })
        .Method("GetNewVersionInfoText", [](const HUr& h) { return h.GetNewVersionInfoText(); })
        .Method("GetLatestFullVersion", &HUr::GetLatestFullVersion)
        .Static("GetVersionSettingName", &HUr::GetVersionSettingName)
        .Method("GetDownloadSize", [](const HUr&) { return HUr::GetDownloadSize(); })
        .Method("CoCheckUpdate", &HUr::CoCheckUpdate)
        .Method("CoDoUpdate", &HUr::CoDoUpdate)
        .Method("GetProgress", &HUr::GetProgress)
        .Method("SetProgress", &HUr::SetProgress)
        .Method("GetConfirmUpdate", &HUr::GetConfirmUpdate)
        .Method("SetConfirmUpdate", &HUr::SetConfirmUpdate)
        .Method("ShowForceUpdateAppTip", &HUr::ShowForceUpdateAppTip)
        .Method("CoWaitForConfirm", &HUr::CoWaitForConfirm)
        .Method("CoWaitForUpdateAppConfirm", &HUr::CoWaitForUpdateAppConfirm)
        .Method("CoWaitForHMUpdate", &HUr::CoWaitForHMUpdate)
        .Method("NaviToAppUpdate", &HUr::NaviToAppUpdate);
    // Adds no members of its own; scripts use everything through the HUr base, which has to be
    // published before it.
    L::Class<GUIHUr>(lua, "Tarvik.GUIHUr").Base<HUr>();
    using C = HUr::EConfirmUpdate;
    // These are the values behind GetConfirmUpdate and SetConfirmUpdate, so scripts can answer the
    // update question by name.
    L::Enum<C>(lua, "Tarvik.HUr.EConfirmUpdate").Value("None", C::None).Value("Yes", C::Yes).Value("Skip", C::Skip)
        .Value("Force", C::Force);
    using T = HUr::EUpdateTipsType;
    L::Enum<T>(lua, "Tarvik.HUr.EUpdateTipsType").Value("Always", T::Always).Value("OnWifi", T::OnWifi)
        .Value("Never", T::Never);
    PublishSingletonAccess<HUr>(lua, "HUr");

    void (UIProgressBar::*setProgress)(float) = &UIProgressBar::SetProgress;
    // Only the text and progress calls are offered; the slider and label fields registered above
    // stay out of reach of scripts.
    L::Class<UIProgressBar>(lua, "Tarvik.UIProgressBar")
        .Base<Engine::MonoBehaviour>()
        .Method("SetText", &UIProgressBar::SetText)
        .Method("SetProgress", setProgress)
        .Method("GetProgress", &UIProgressBar::GetProgress);
}

}  // namespace Tarvik
