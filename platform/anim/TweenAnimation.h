#pragma once
// The tween component of templates: one tween of its target object, made when it wakes.
#include <string>

#include "platform/anim/Tweens.h"
#include "platform/core/Component.h"

namespace Engine {

class GameObject;

enum class TweenKind : int { Move = 0, LocalMove = 1, Scale = 2, LocalRotate = 3, AnchorPos = 4, Color = 5, Fade = 6, Fill = 7 };

class TweenAnimation : public MonoBehaviour {
public:
    // The object moved (its transform, graphic or image); none: this object.
    GameObject* target() const { return mTarget.get(); }
    void SetTarget(GameObject* go) { mTarget = go; }
    TweenKind kind() const { return mKind; }
    void SetKind(TweenKind k) { mKind = k; }
    // x, y, z (vectors), x (fade, fill, uniform scale), or r, g, b, a as x, y, z, w (colour).
    Vector4 endValue() const { return mEndValue; }
    void SetEndValue(Vector4 v) { mEndValue = v; }
    float duration() const { return mDuration; }
    void SetDuration(float d) { mDuration = d; }
    Ease ease() const { return mEase; }
    void SetEase(Ease e) { mEase = e; }
    float delay() const { return mDelay; }
    void SetDelay(float d) { mDelay = d; }
    int loops() const { return mLoops; }
    void SetLoops(int n) { mLoops = n; }
    LoopType loopType() const { return mLoopType; }
    void SetLoopType(LoopType t) { mLoopType = t; }
    const std::string& id() const { return mId; }
    // Also renames the live tween.
    void SetId(std::string id);
    bool autoPlay() const { return mAutoPlay; }
    void SetAutoPlay(bool v) { mAutoPlay = v; }

    // The live tween (none before waking, for a missing target part, or once killed).
    TweenPtr tween() const { return mTween; }
    void Play();
    void Pause();
    void Restart();
    void Complete();
    // Live changes, with values laid out as in endValue.
    void ChangeValues(Vector4 start, Vector4 end, float newDuration = -1);
    void ChangeStartValue(Vector4 start, float newDuration = -1);
    void ChangeEndValue(Vector4 end, bool snapStartValue);

    void Awake() override;
    void OnDestroy() override;

private:
    friend void RegisterAnimTypes();
    TweenPtr Make(GameObject* go);
    template <class Fn>
    void Change(Fn&& fn);

    Ref<GameObject> mTarget;
    TweenKind mKind = TweenKind::LocalMove;
    Vector4 mEndValue{};
    float mDuration = 1;
    Ease mEase = Ease::OutQuad;
    float mDelay = 0;
    int mLoops = 1;
    LoopType mLoopType = LoopType::Restart;
    std::string mId;
    bool mAutoPlay = true;
    TweenPtr mTween;
};

}  // namespace Engine
