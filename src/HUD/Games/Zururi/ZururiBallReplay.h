#pragma once
// One replay ball: shows one point of its path per physics step and tells its script about scoring objects it
// touches and its arrival.
#include "HUD/Common/LuaBehaviour/LuaBehaviour.h"
#include "platform/core/Math.h"
#include "platform/physics2d/Physics2D.h"

namespace Tarvik {

class BallPathLoader;

class ZururiBallReplay : public LuaBehaviour, public Engine::IPhysics2DHandler {
public:
    static constexpr float kFaceStartScale = 0.3f;
    static constexpr float kFaceGrowScale = 0.7f;
    static constexpr float kFaceEndScale = 0.5f;
    static constexpr float kFaceTweenTime = 0.15f;

    int miID = 0;
    int miType = 0;
    int miEndIndex = 0;
    int miLineIndex = 0;
    int miPointIndex = 0;
    int miPointCount = 0;
    Engine::Ref<BallPathLoader> mPathLoader;

    void SetLineInfo(int iID, int iType, int iEndIndex, int iLineIndex, BallPathLoader* loader);
    bool SetBallPos(Engine::Vector3 pos);

    void Awake() override;
    void FixedUpdate() override;
    void OnTriggerEnter2D(Engine::Collider2D* other) override;

private:
    Engine::Vector3 mInitialScale{1, 1, 1};
    bool mScaleKept = false;
};

}  // namespace Tarvik
