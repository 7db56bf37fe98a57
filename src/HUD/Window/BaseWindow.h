#pragma once
// The window component on a window template's root: bound to one script instance whose hooks it calls while
// it shows and hides; prepares its own background, wait overlay and root child sorter when it wakes.
#include <optional>
#include <string>

#include "HUD/Common/LuaBehaviour/LuaBehaviour.h"
#include "HUD/Window/EWindowTag.h"
#include "HUD/Window/EWindowType.h"
#include "HUD/Window/WaitComp.h"
#include "platform/core/Routine.h"

namespace Engine {
class Animation;
class AnimationClip;
class RawImage;
class TweenAnimation;
}  // namespace Engine

namespace Tarvik {

class WindowChildSorter;

class BaseWindow : public LuaBehaviour {
public:
    static inline Engine::Ref<Engine::GameObject> globleBG;
    EWindowType windowType = EWindowType::Normal;
    bool mBlockBehind = false;
    bool mIsBlockOpen = false;
    bool mIsBlur = false;
    bool mIsHiding = false;
    bool mIsOnShowHide = false;
    bool mIsShowing = false;
    Engine::Ref<WindowChildSorter> mWindowRootSorter;
    bool _showPrecondition = true;
    Engine::Coroutine _hideCo;
    bool needWait = false;
    WaitComp waitComp;
    bool needBG = true;
    bool transprentBG = false;
    bool clickHide = false;
    bool hideLobby = false;
    EWindowTag tag = EWindowTag::None;
    Engine::Ref<Engine::GameObject> goBG;
    Engine::Ref<Engine::RawImage> goLobbyBG;
    Engine::Ref<Engine::Animation> animBG;
    bool needEnterAnim = true;
    Engine::Ref<Engine::AnimationClip> enterAnimClip;
    bool needHideAnim = false;
    Engine::Ref<Engine::AnimationClip> hideAnimClip;
    bool useEnterTween = false;
    Engine::Ref<Engine::TweenAnimation> enterTween;
    bool useHideTween = false;
    Engine::Ref<Engine::TweenAnimation> hideTween;
    static inline std::string showAudio = "Default_Slide_M";
    bool useShowAudio = false;
    bool useOtherShowAudio = false;
    std::string otherShowAudio;
    static inline std::string hideAudio = "Default_Window_Hide";
    bool useHideAudio = false;
    bool useOtherHideAudio = false;
    std::string otherHideAudio;

    static constexpr const char* kWindowBG = "UIWindow/UIWindowBG/WindowBG";
    static constexpr const char* kLobbyBG = "UIWindow/UIWindowBG/LobbyBG";
    static constexpr const char* kWaitObject = "Prefab/WaitObject";
    static constexpr const char* kDefaultClip = "AnimationClip/eff_UI_cx";

    virtual bool GetShowPrecondition() const { return _showPrecondition; }
    virtual void SetShowPrecondition(bool value) { _showPrecondition = value; }
    virtual void Show();
    virtual void Hide();
    virtual void BeforeShow() { CallLuaFun("BeforeShow"); }
    virtual void BeforeHide() { CallLuaFun("BeforeHide"); }
    virtual void OnShow();
    virtual void OnAfterPushWindow() { CallLuaFun("OnAfterPushWindow"); }
    virtual void OnHide() { CallLuaFun("OnHide"); }

    bool ShowPrecondition() const { return GetShowPrecondition(); }
    bool IsActive() const;
    bool IsShowing() const { return mIsShowing; }
    // Finishes a hide (only while one is pending).
    void HideWindow();
    WindowChildSorter* GetWindowRootSorter() const { return mWindowRootSorter.get(); }
    void ShowBG(bool show);
    void ShowLobbyBG(bool show);
    void ShowWait();
    void HideWait();
    // Plays the enter or hide clip; its length in seconds (0: nothing played).
    float LoadAnim(bool isEnter);
    // Restarts the enter or hide tween; false when there is none.
    bool LoadTween(bool isEnter);
    void PlayAudio(bool isEnter);

    std::optional<Engine::Lua::LuaTable> Table() { return GetLuaInstance(); }
    bool BlockBehind() const { return mBlockBehind; }
    bool NeedBG() const { return needBG; }
    bool TransprentBG() const { return transprentBG; }

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    void PrepareWait();
    void LoadBG();
    void LoadLobbyBG();
    void PushSelf();
    void ReleaseBlur();
    // The precondition failed: not shown, off its stack, blur released, deactivated.
    void RefuseShow();
    Engine::Routine TimedHide(float seconds);
    Engine::Routine ClaimBlurNextFrame();

    bool mHideTweenPending = false;
};

// Also calls the script's "Update" and "LateUpdate" every frame while enabled.
class BaseUpdateWindow : public BaseWindow {
public:
    void Update() override { CallHook(EasyLua::EasyLuaEnv::kUpdateHook, "Update"); }
    void LateUpdate() override { CallHook(EasyLua::EasyLuaEnv::kLateUpdateHook, "LateUpdate"); }
};

}  // namespace Tarvik
