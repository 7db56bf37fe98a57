#pragma once
// 2D physics over Box2D: the current world's bodies and colliders step once per fixed update, then the contact
// events of that step go to every component of both objects.
#include "platform/core/Math.h"

namespace Engine {

class Collider2D;
class Rigidbody2D;
class GameObject;
class Transform;

// What a collision event tells: `collider` and `gameObject` are the other side, `otherCollider` the receiver's.
struct Collision2D {
    Collider2D* collider = nullptr;
    Collider2D* otherCollider = nullptr;
    Rigidbody2D* rigidbody = nullptr;
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
};

// Implemented by components that want contact events of their object's colliders.
class IPhysics2DHandler {
public:
    virtual ~IPhysics2DHandler() = default;
    virtual void OnCollisionEnter2D(const Collision2D&) {}
    virtual void OnCollisionExit2D(const Collision2D&) {}
    virtual void OnTriggerEnter2D(Collider2D*) {}
    virtual void OnTriggerExit2D(Collider2D*) {}
};

class Physics2D {
public:
    static constexpr int kVelocityIterations = 8;
    static constexpr int kPositionIterations = 3;

    static Vector2 gravity();
    static void SetGravity(Vector2 g);
    // Bodies and colliders of the current world (tests).
    static int BodyCount();

    // Plumbing for the components.
    static void Register(Collider2D* c);
    static void Unregister(Collider2D* c);
    static void Register(Rigidbody2D* rb);
    static void Unregister(Rigidbody2D* rb);
};

}  // namespace Engine
