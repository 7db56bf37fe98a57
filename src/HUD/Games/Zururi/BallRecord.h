#pragma once
// A recorder ball: samples its local position once per physics step and hands the path to the spawner when it lands
// in a slot.
#include <cstdint>
#include <vector>

#include "HUD/Games/Zururi/PathInfo.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics2d/Physics2D.h"

namespace Tarvik {

class CreateBall;

class BallRecord : public Engine::MonoBehaviour, public Engine::IPhysics2DHandler {
public:
    static constexpr const char* kDeleteName = "Delete";
    static constexpr const char* kSlotParentName = "GameObject";

    std::vector<PointInfo> mRecord;
    bool mBEnd = false;
    Engine::Ref<CreateBall> createBall;

    // x and y times 100 in single precision, truncated, low 16 bits kept; a non-finite or out-of-range product is 0.
    static std::int16_t Coordinate(float v);
    static PointInfo ToPoint(Engine::Vector3 local) { return {Coordinate(local.x), Coordinate(local.y)}; }

    void Start() override;
    void FixedUpdate() override;
    void OnCollisionEnter2D(const Engine::Collision2D& collision) override;
};

}  // namespace Tarvik
