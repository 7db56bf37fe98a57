/*
 * Builds one tween from the component's fields when the object wakes, then holds it and passes
 * playback calls and value changes on to it until the component is destroyed. Awake reads the
 * fields once, so later setters, apart from SetId, leave the live tween as it was. While there is
 * no tween, the playback and change calls do nothing.
 */
#include "platform/anim/TweenAnimation.h"

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"

namespace Engine {
namespace {

Vector3 Xyz(Vector4 v) { return {v.x, v.y, v.z}; }
Vector2 Xy(Vector4 v) { return {v.x, v.y}; }
Color Rgba(Vector4 v) { return {v.x, v.y, v.z, v.w}; }

}  // namespace

void TweenAnimation::SetId(std::string id) {
    mId = std::move(id);
    if (mTween) mTween->SetId(mId);
}

// Null means the target lacks the part this kind needs; Awake logs that and leaves mTween empty.
TweenPtr TweenAnimation::Make(GameObject* go) {
    Transform* tr = go->transform();
    switch (mKind) {
        case TweenKind::Move: return Tweens::Move(tr, Xyz(mEndValue), mDuration);
        case TweenKind::LocalMove: return Tweens::LocalMove(tr, Xyz(mEndValue), mDuration);
        case TweenKind::Scale: return Tweens::Scale(tr, Xyz(mEndValue), mDuration);
        case TweenKind::LocalRotate: return Tweens::LocalRotate(tr, Xyz(mEndValue), mDuration);
        // Needs a RectTransform: a plain Transform fails the cast and falls through to the null
        // return.
        case TweenKind::AnchorPos:
            if (auto* rt = dynamic_cast<RectTransform*>(tr)) return Tweens::AnchorPos(rt, Xy(mEndValue), mDuration);
            break;
        case TweenKind::Color:
            if (auto* g = go->GetComponent<Graphic>()) return Tweens::ColorTo(g, Rgba(mEndValue), mDuration);
            break;
        case TweenKind::Fade:
            if (auto* g = go->GetComponent<Graphic>()) return Tweens::Fade(g, mEndValue.x, mDuration);
            break;
        case TweenKind::Fill:
            if (auto* img = go->GetComponent<Image>()) return Tweens::FillAmount(img, mEndValue.x, mDuration);
            break;
    }
    return nullptr;
}

void TweenAnimation::Awake() {
    GameObject* go = mTarget ? mTarget.get() : gameObject();
    mTween = Make(go);
    if (!mTween) {
        Debug::LogError("TweenAnimation on " + gameObject()->name() + ": the target " + go->name() +
                        " has nothing this tween can drive");
        return;
    }
    // Found by the target object and the id; kept after completing so it can be restarted.
    mTween->SetTarget(go);
    mTween->SetEase(mEase).SetDelay(mDelay).SetLoops(mLoops, mLoopType).SetId(mId).SetAutoKill(false);
    // Make has already registered the tween with the world, so it has to be paused here to wait
    // for Play.
    if (!mAutoPlay) mTween->Pause();
}

void TweenAnimation::OnDestroy() {
    // The world's tween set holds its own pointer, so dropping ours alone would leave the tween
    // running.
    if (mTween) mTween->Kill();
    mTween.reset();
}

void TweenAnimation::Play() {
    if (mTween) mTween->Play();
}
void TweenAnimation::Pause() {
    if (mTween) mTween->Pause();
}
void TweenAnimation::Restart() {
    if (mTween) mTween->Restart();
}
void TweenAnimation::Complete() {
    if (mTween) mTween->Complete();
}

// Finds the tween's value type at run time and gives `fn` the typed tween with the matching
// Vector4 conversion. For (3, 4, 0, 0), an AnchorPos tween gets (3, 4) and a Fade tween gets 3.
// `fn` must compile for all four types.
template <class Fn>
void TweenAnimation::Change(Fn&& fn) {
    Tween* t = mTween.get();
    if (!t) return;
    if (auto* f = dynamic_cast<ValueTween<float>*>(t)) fn(*f, [](Vector4 v) { return v.x; });
    else if (auto* v2 = dynamic_cast<ValueTween<Vector2>*>(t)) fn(*v2, Xy);
    else if (auto* v3 = dynamic_cast<ValueTween<Vector3>*>(t)) fn(*v3, Xyz);
    else if (auto* c = dynamic_cast<ValueTween<Color>*>(t)) fn(*c, Rgba);
}

void TweenAnimation::ChangeValues(Vector4 start, Vector4 end, float newDuration) {
    Change([&](auto& tw, auto conv) { tw.ChangeValues(conv(start), conv(end), newDuration); });
}
void TweenAnimation::ChangeStartValue(Vector4 start, float newDuration) {
    Change([&](auto& tw, auto conv) { tw.ChangeStartValue(conv(start), newDuration); });
}
void TweenAnimation::ChangeEndValue(Vector4 end, bool snapStartValue) {
    Change([&](auto& tw, auto conv) { tw.ChangeEndValue(conv(end), snapStartValue); });
}

}  // namespace Engine
