/*
 * Plays a stored path back on a pooled ball. SetLineInfo resets the ball, shows its first point
 * and registers it with the loader; FixedUpdate then advances through the points and, at the end,
 * returns the ball and calls OnBallEnd in the script. miPointIndex and miPointCount steer both,
 * and an index that reaches the count means the path is over.
 */
#include "HUD/Games/Zururi/ZururiBallReplay.h"

#include "HUD/Games/Zururi/BallPathLoader.h"
#include "platform/anim/Tweens.h"
#include "platform/core/GameObject.h"
#include "platform/physics2d/Collider2D.h"

namespace Tarvik {

void ZururiBallReplay::Awake() {
    LuaBehaviour::Awake();
    // The template scale is taken once, so a scale left by a face tween cannot replace it.
    if (!mScaleKept) {
        mInitialScale = transform()->localScale();
        mScaleKept = true;
    }
}

void ZururiBallReplay::SetLineInfo(int iID, int iType, int iEndIndex, int iLineIndex, BallPathLoader* loader) {
    miID = iID;
    miType = iType;
    miEndIndex = iEndIndex;
    miLineIndex = iLineIndex;
    mPathLoader = Engine::Ref<BallPathLoader>(loader);
    miPointIndex = 0;
    miPointCount = 0;
    int count = 0;
    // GetBallPos also reports the point count, which must be stored before SetBallPos: with a
    // count of 0 that call refuses to move the ball.
    const Engine::Vector3 pos = loader ? loader->GetBallPos(iType, iEndIndex, iLineIndex, 0, count) : Engine::Vector3{};
    miPointCount = count;
    SetBallPos(pos);
    gameObject()->SetActive(true);

    Engine::Transform* t = transform();
    // A reused ball may still have a scale tween running, which would overwrite the scale set
    // next.
    Engine::Tweens::Kill(t);
    t->SetLocalScale(mInitialScale);
    // Face balls pop in: scale 0.3 grows to 0.7, then settles at 0.5, taking 0.15 s per stage.
    if (iType != 0) {
        t->SetLocalScale(Engine::Vector3::one() * kFaceStartScale);
        Engine::Tweens::Scale(t, kFaceGrowScale, kFaceTweenTime)->OnComplete([ref = Engine::Ref<Engine::Transform>(t)] {
            if (Engine::Transform* now = ref.get()) Engine::Tweens::Scale(now, kFaceEndScale, kFaceTweenTime);
        });
    }
    if (loader) loader->AddBall(iID, this);
}

bool ZururiBallReplay::SetBallPos(Engine::Vector3 pos) {
    if (miPointIndex >= miPointCount) return false;
    transform()->SetLocalPosition(pos);
    return true;
}

void ZururiBallReplay::FixedUpdate() {
    BallPathLoader* loader = mPathLoader.get();
    // A path of 3 points is shown over three steps and ends on the fourth; an empty one ends on
    // the first.
    if (miPointIndex >= miPointCount || !loader) {
        if (loader) {
            loader->RecycleBall(this);
            loader->RemoveBall(miID);
        } else {
            gameObject()->SetActive(false);
        }
        CallLuaFun("OnBallEnd", miID);
        return;
    }
    int count = 0;
    const Engine::Vector3 pos = loader->GetBallPos(miType, miEndIndex, miLineIndex, miPointIndex, count);
    miPointCount = count;
    // The index moves on only if the point was shown. If the count has shrunk to the index or
    // below, the ball stays put and the next step ends the replay.
    if (SetBallPos(pos)) ++miPointIndex;
}

void ZururiBallReplay::OnTriggerEnter2D(Engine::Collider2D* other) {
    if (!other || !other->gameObject()->name().starts_with("obj")) return;
    CallLuaFun("OnBallTrigger", other->gameObject());
}

}  // namespace Tarvik
