/*
 * Drives a window from creation through show and hide, with backdrop, animation, sound and script
 * events. Show cancels a running hide, activates the object, pushes the window to the window
 * manager and plays the enter effects; Hide plays the leave effects and ends in HideWindow, at
 * once or when a clip or tween is over. Windows with hideLobby set also put a captured screen
 * image behind them; the manager's isBlur flag says that this is taken, and mIsBlur marks the
 * window that took it. Hooks may destroy the window, so a Ref to itself is tested after several of
 * them.
 */
#include "HUD/Window/BaseWindow.h"

#include "BaseFrame/FileSystem/FileSystem.h"
#include "HUD/Common/SoundManager/SoundManager.h"
#include "HUD/Window/WindowChildSorter.h"
#include "HUD/Window/WindowManager.h"
#include "HUD/Window/WindowSorter.h"
#include "platform/anim/Animation.h"
#include "platform/anim/AnimationClip.h"
#include "platform/anim/TweenAnimation.h"
#include "platform/anim/Tweens.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/Application.h"
#include "platform/render/RenderTexture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"

namespace Tarvik {

namespace {
constexpr float kBGSize = 4000;
constexpr float kBGAlpha = 0.96f;
constexpr float kWaitBGAlpha = 0.9f;
constexpr float kLobbyValue = 0.66f;
}  // namespace

bool BaseWindow::IsActive() const { return gameObject()->activeSelf() && gameObject()->activeInHierarchy(); }

void BaseWindow::Awake() {
    // LoadTween restarts a tween by its id, and these two ids tell the enter tween from the hide
    // tween on a shared target.
    if (Engine::TweenAnimation* t = enterTween.get()) t->SetId("enterTween");
    if (Engine::TweenAnimation* t = hideTween.get()) t->SetId("hideTween");
    LuaBehaviour::Awake();
    if (needWait) PrepareWait();
    WindowChildSorter* sorter = GetComponent<WindowChildSorter>();
    if (!sorter) sorter = gameObject()->AddComponent<WindowChildSorter>();
    mWindowRootSorter = Engine::Ref<WindowChildSorter>(sorter);
    // Recorded before the background exists, so the background is not among the entries.
    sorter->LoadOrderables();
    if (needBG) LoadBG();
}

void BaseWindow::OnEnable() {
    LuaBehaviour::OnEnable();
    // Covers an object activated by other means than Show: the precondition is tested on enabling
    // too.
    if (!GetShowPrecondition()) RefuseShow();
}

void BaseWindow::OnDestroy() {
    // A window destroyed while it holds the blur would otherwise leave the manager's flag set for
    // the windows after it.
    ReleaseBlur();
    LuaBehaviour::OnDestroy();
}

void BaseWindow::PrepareWait() {
    Engine::GameObject* area = waitComp.waitArea.get();
    if (!area) return;
    // An object holds one graphic: an area that has one already keeps it, without the backdrop.
    if (waitComp.waitNeedBg && !area->GetComponent<Engine::Graphic>()) {
        if (auto* img = area->AddComponent<Engine::Image>()) img->SetColor({0, 0, 0, kWaitBGAlpha});
    }
    FileSystem::Get().LoadInstanceComponent<Engine::Image>(kWaitObject, area->transform());
    area->SetActive(false);
}

void BaseWindow::LoadBG() {
    auto* img = FileSystem::Get().LoadInstanceComponent<Engine::Image>(kWindowBG, transform());
    if (!img) return;
    Engine::GameObject* bg = img->gameObject();
    animBG = Engine::Ref<Engine::Animation>(bg->GetComponent<Engine::Animation>());
    if (Engine::RectTransform* rt = img->rectTransform()) rt->SetSizeDelta({kBGSize, kBGSize});
    bg->transform()->SetAsFirstSibling();
    img->SetRaycastTarget(true);
    img->SetColor({0, 0, 0, transprentBG ? 0.f : kBGAlpha});
    if (transprentBG)
        if (Engine::Animation* a = animBG.get()) a->SetEnabled(false);
    goBG = Engine::Ref<Engine::GameObject>(bg);
    bg->SetActive(false);
    if (clickHide) {
        Engine::Ref<BaseWindow> self(this);
        bg->AddComponent<Engine::Button>()->onClick.AddListener([self] {
            if (BaseWindow* w = self.get()) w->Hide();
        });
    }
}

void BaseWindow::ShowBG(bool show) {
    Engine::GameObject* bg = goBG.get();
    if (!bg) return;
    if (mIsBlockOpen) {
        bg->SetActive(false);
        return;
    }
    bg->SetActive(show);
    if (show) globleBG = goBG;
}

void BaseWindow::ShowLobbyBG(bool show) {
    if (Engine::RawImage* img = goLobbyBG.get()) img->gameObject()->SetActive(show);
}

void BaseWindow::ShowWait() {
    if (Engine::GameObject* a = waitComp.waitArea.get()) a->SetActive(true);
}

void BaseWindow::HideWait() {
    if (Engine::GameObject* a = waitComp.waitArea.get()) a->SetActive(false);
}

void BaseWindow::LoadLobbyBG() {
    if (goLobbyBG) {
        ShowLobbyBG(true);
        return;
    }
    auto* img = FileSystem::Get().LoadInstanceComponent<Engine::RawImage>(kLobbyBG, transform());
    if (!img) return;
    img->transform()->SetAsFirstSibling();
    WindowManager* wm = WindowManager::Instance();
    img->SetTexture(wm ? wm->texture.get() : nullptr);
    float h, s, v;
    Engine::Color::RGBToHSV(img->color(), h, s, v);
    // Hue and saturation stay, while the brightness is set to 0.66 whatever it was.
    Engine::Color c = Engine::Color::HSVToRGB(h, s, kLobbyValue, true);
    c.a = 1;
    img->SetColor(c);
    goLobbyBG = Engine::Ref<Engine::RawImage>(img);
    // Cancels the window root's scale; an axis scaled to 0 (an enter clip's first key) keeps 1.
    const Engine::Vector3 ps = img->transform()->parent()->localScale();
    auto inv = [](float x) { return x == 0 ? 1.f : 1.f / x; };
    // For a root scaled to 0.8 the image gets 1.25, and the two multiply to 1.
    img->transform()->SetLocalScale({inv(ps.x), inv(ps.y), inv(ps.z)});
}

void BaseWindow::PushSelf() {
    if (WindowManager* wm = WindowManager::Instance()) wm->PushWindow(this);
}

void BaseWindow::ReleaseBlur() {
    // Only the window that claimed the blur clears the shared flag; called on another one, this
    // does nothing.
    if (!mIsBlur) return;
    mIsBlur = false;
    if (WindowManager* wm = WindowManager::Instance()) wm->isBlur = false;
}

void BaseWindow::RefuseShow() {
    const bool wasShowing = mIsShowing;
    mIsShowing = false;
    ReleaseBlur();
    WindowManager* wm = WindowManager::Instance();
    // Popped only if it was showing and the sorter still has it: a refusal can come before the
    // window was ever pushed.
    if (wasShowing && wm && wm->GetSorter() && wm->GetSorter()->HasWindow(this)) wm->PopWindow(this);
    gameObject()->SetActive(false);
}

void BaseWindow::Show() {
    // A hide in progress is cancelled, whether it waits for a clip or for a tween, so its end
    // cannot take down the window being shown now.
    if (_hideCo.IsValid()) {
        StopCoroutine(_hideCo);
        _hideCo = {};
        mIsHiding = false;
    }
    if (mHideTweenPending) {
        mHideTweenPending = false;
        mIsHiding = false;
    }
    mIsOnShowHide = false;
    BeforeShow();
    if (!GetShowPrecondition()) {
        RefuseShow();
        return;
    }
    if (Engine::QualitySettings::renderPipeline()) hideLobby = false;
    Engine::Ref<BaseWindow> self(this);
    gameObject()->SetActive(true);
    if (!self) return;
    if (mBlockBehind && globleBG) globleBG->SetActive(false);
    mIsShowing = true;
    WindowManager* wm = WindowManager::Instance();
    // Without a camera or shaders there is no capture: such a window shows as one without a backdrop.
    const bool lobby = hideLobby && wm && wm->CanCapture();
    // lobby implies that wm is set, so the second test cannot dereference null. A window about to
    // take the capture itself is not pushed here but in the callback below; the others are pushed
    // at once.
    if (!lobby || wm->isBlur) {
        PushSelf();
        OnAfterPushWindow();
    }
    if (!self) return;
    if (Engine::Animation* a = animBG.get()) a->Play();
    if (needEnterAnim) LoadAnim(true);
    else if (useEnterTween) LoadTween(true);
    PlayAudio(true);
    OnShow();
    // HideWindow sets mIsOnShowHide, so a hide completed inside OnShow ends the work here.
    if (!self || mIsOnShowHide || !lobby) return;
    wm = WindowManager::Instance();
    if (!wm) return;
    if (!wm->isBlur) {
        // Claimed before the capture starts, so a window shown in the meantime takes the other
        // branch.
        wm->isBlur = true;
        mIsBlur = true;
        mIsBlockOpen = wm->IsBlockWindowOpen();
        wm->AddCopyScreenCommandBuffer();
        wm->RemoveCommandBuffer([self](bool bgActive) {
            BaseWindow* w = self.get();
            // Hidden or destroyed meanwhile: its hide has released the blur already.
            if (!w || !w->mIsShowing) return;
            w->PushSelf();
            w->LoadLobbyBG();
            w->mIsBlockOpen = w->mIsBlockOpen || bgActive;
            w->OnAfterPushWindow();
        });
    } else {
        StartCoroutine(ClaimBlurNextFrame());
    }
}

// Second chance for a window that found the blur taken: the owner may release it within the frame.
// It asks for no new capture but uses the manager's texture, and it gives up if the flag is still
// set a frame later.
Engine::Routine BaseWindow::ClaimBlurNextFrame() {
    co_await Engine::NextFrame{};
    WindowManager* wm = WindowManager::Instance();
    if (!hideLobby || !mIsShowing || !wm || wm->isBlur) co_return;
    LoadLobbyBG();
    wm->isBlur = true;
    mIsBlur = true;
}

void BaseWindow::Hide() {
    if (!mIsHiding) {
        mIsHiding = true;
        ShowBG(false);
        ShowLobbyBG(false);
        if (needHideAnim) {
            const float t = LoadAnim(false);
            // A clip of no length leaves nothing to wait for, and an inactive object is hidden at
            // once instead of through a coroutine.
            if (t <= 0 || !gameObject()->activeInHierarchy()) HideWindow();
            else _hideCo = StartCoroutine(TimedHide(t));
        } else if (!useHideTween || !hideTween || !hideTween->tween()) {
            HideWindow();
        } else {
            // The restarted tween finishes the hide when it completes.
            Engine::Ref<BaseWindow> self(this);
            // Show clears this flag, which makes a late completion of the tween do nothing.
            mHideTweenPending = true;
            hideTween->tween()->OnComplete([self] {
                BaseWindow* w = self.get();
                if (!w || !w->mHideTweenPending) return;
                w->mHideTweenPending = false;
                w->HideWindow();
            });
            LoadTween(false);
        }
    }
    if (hideLobby && mIsBlur) ReleaseBlur();
    // Cleared at once, even while a leave effect still plays, so a pending capture callback does
    // not push the window.
    mIsShowing = false;
}

Engine::Routine BaseWindow::TimedHide(float seconds) {
    co_await Engine::WaitForSeconds{seconds};
    // The handle is dropped first, so a Show called from the hide hooks does not try to stop the
    // coroutine it runs in.
    _hideCo = {};
    HideWindow();
}

void BaseWindow::HideWindow() {
    // Without a hide under way there is nothing to finish, for example after Show has cancelled
    // it.
    if (!mIsHiding) return;
    mHideTweenPending = false;
    Engine::Ref<BaseWindow> self(this);
    BeforeHide();
    if (!self) return;
    if (WindowManager* wm = WindowManager::Instance()) wm->PopWindow(this);
    gameObject()->SetActive(false);
    PlayAudio(false);
    OnHide();
    if (!self) return;
    mIsHiding = false;
    mIsOnShowHide = true;
}

void BaseWindow::OnShow() {
    if (tag != EWindowTag::NotANormalWindow)
        if (WindowManager* wm = WindowManager::Instance()) wm->AddLastWindow(this);
    CallLuaFun("OnShow");
}

// Plays the enter or hide clip, or the default one if none is set, and returns its length, which
// Hide waits for in seconds; 0 also means that no clip was found. An Animation component is added
// if the object has none.
float BaseWindow::LoadAnim(bool isEnter) {
    Engine::Animation* anim = GetComponent<Engine::Animation>();
    if (!anim) anim = gameObject()->AddComponent<Engine::Animation>();
    anim->SetPlayAutomatically(true);
    Engine::AnimationClip* clip = isEnter ? enterAnimClip.get() : hideAnimClip.get();
    if (!clip) clip = FileSystem::Get().GetAsset<Engine::AnimationClip>(kDefaultClip);
    if (!clip) return 0;
    if (!anim->GetClip(clip->name())) anim->AddClip(clip, clip->name());
    anim->Play(clip->name());
    return clip->length();
}

bool BaseWindow::LoadTween(bool isEnter) {
    Engine::TweenAnimation* t = isEnter ? enterTween.get() : hideTween.get();
    if (!t) return false;
    // A tween without a target of its own is restarted on the object it sits on.
    Engine::GameObject* target = t->target() ? t->target() : t->gameObject();
    Engine::Tweens::Restart(target, t->id(), true);
    return true;
}

void BaseWindow::PlayAudio(bool isEnter) {
    // Stays empty when the use flag for this direction is off, and an empty name plays nothing.
    // With the flag on, the matching useOther flag picks between two sound names.
    std::string name;
    if (isEnter ? useShowAudio : useHideAudio) {
        if (isEnter) name = useOtherShowAudio ? otherShowAudio : showAudio;
        else name = useOtherHideAudio ? otherHideAudio : hideAudio;
    }
    if (name.empty()) return;
    if (SoundManager* sm = SoundManager::Instance()) sm->Play(name, 1, 0, 0);
}

}  // namespace Tarvik
