#pragma once
// A 2D body: dynamic bodies move by forces and gravity, kinematic ones by velocity or their transform.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

class b2Body;

namespace Engine {

enum class RigidbodyType2D : int { Dynamic = 0, Kinematic = 1, Static = 2 };
enum class ForceMode2D : int { Force = 0, Impulse = 1 };

class Rigidbody2D : public Behaviour {
public:
    RigidbodyType2D bodyType() const { return mType; }
    void SetBodyType(RigidbodyType2D t);
    bool isKinematic() const { return mType == RigidbodyType2D::Kinematic; }
    void SetIsKinematic(bool k) { SetBodyType(k ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic); }
    float gravityScale() const { return mGravityScale; }
    void SetGravityScale(float g);
    Vector2 velocity() const;
    void SetVelocity(Vector2 v);
    // Force: applied over the next step; Impulse: a change of momentum at once.
    void AddForce(Vector2 force, ForceMode2D mode = ForceMode2D::Force);
    Vector2 position() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Physics2D;
    friend struct PhysicsScene2D;
    friend void RegisterPhysics2DTypes();
    RigidbodyType2D mType = RigidbodyType2D::Dynamic;
    float mGravityScale = 1;
    Vector2 mVelocity;
    std::vector<std::pair<Vector2, ForceMode2D>> mPendingForces;
    b2Body* mBody = nullptr;
    Vector3 mSyncedPosition;
    float mSyncedAngle = 0;
};

}  // namespace Engine
