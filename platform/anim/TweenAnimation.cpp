#include "platform/anim/TweenAnimation.h"

#include <mutex>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeInfo.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/UITypes.h"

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

TweenPtr TweenAnimation::Make(GameObject* go) {
    Transform* tr = go->transform();
    switch (mKind) {
        case TweenKind::Move: return Tweens::Move(tr, Xyz(mEndValue), mDuration);
        case TweenKind::LocalMove: return Tweens::LocalMove(tr, Xyz(mEndValue), mDuration);
        case TweenKind::Scale: return Tweens::Scale(tr, Xyz(mEndValue), mDuration);
        case TweenKind::LocalRotate: return Tweens::LocalRotate(tr, Xyz(mEndValue), mDuration);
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
    if (!mAutoPlay) mTween->Pause();
}

void TweenAnimation::OnDestroy() {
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

void RegisterAnimTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterUITypes();
        TypeInfo::RegisterEnum<Ease>(
            "Engine.Ease",
            {{"Linear", 0},      {"InBack", 1},      {"InBounce", 2},      {"InCirc", 3},      {"InCubic", 4},
             {"InElastic", 5},   {"InExpo", 6},      {"InQuad", 7},        {"InQuart", 8},     {"InQuint", 9},
             {"InSine", 10},     {"OutBack", 11},    {"OutBounce", 12},    {"OutCirc", 13},    {"OutCubic", 14},
             {"OutElastic", 15}, {"OutExpo", 16},    {"OutQuad", 17},      {"OutQuart", 18},   {"OutQuint", 19},
             {"OutSine", 20},    {"InOutBack", 21},  {"InOutBounce", 22},  {"InOutCirc", 23},  {"InOutCubic", 24},
             {"InOutElastic", 25}, {"InOutExpo", 26}, {"InOutQuad", 27},   {"InOutQuart", 28}, {"InOutQuint", 29},
             {"InOutSine", 30}});
        TypeInfo::RegisterEnum<LoopType>("Engine.LoopType", {{"Restart", 0}, {"Yoyo", 1}});
        TypeInfo::RegisterEnum<TweenKind>("Engine.TweenKind",
                                          {{"Move", 0}, {"LocalMove", 1}, {"Scale", 2}, {"LocalRotate", 3},
                                           {"AnchorPos", 4}, {"Color", 5}, {"Fade", 6}, {"Fill", 7}});
        TypeInfo::Register<TweenAnimation, MonoBehaviour>("Engine.TweenAnimation")
            .Field("target", &TweenAnimation::mTarget)
            .Field("kind", &TweenAnimation::mKind)
            .Field("endValue", &TweenAnimation::mEndValue)
            .Field("duration", &TweenAnimation::mDuration)
            .Field("ease", &TweenAnimation::mEase)
            .Field("delay", &TweenAnimation::mDelay)
            .Field("loops", &TweenAnimation::mLoops)
            .Field("loopType", &TweenAnimation::mLoopType)
            .Field("id", &TweenAnimation::mId)
            .Field("autoPlay", &TweenAnimation::mAutoPlay)
            .Method("Play", &TweenAnimation::Play)
            .Method("Pause", &TweenAnimation::Pause)
            .Method("Restart", &TweenAnimation::Restart)
            .Method("Complete", &TweenAnimation::Complete);
    });
}

}  // namespace Engine
