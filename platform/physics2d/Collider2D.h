#pragma once
// 2D colliders: circle, box, edge and polygon shapes, solid or trigger, with friction and bounciness. A collider
// belongs to the Rigidbody2D on its object or a parent; without one it is static.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

class b2Body;
class b2Fixture;

namespace Engine {

class Rigidbody2D;

class Collider2D : public Behaviour {
public:
    bool isTrigger = false;
    float friction = 0.4f;
    float bounciness = 0;
    Vector2 offset;

    Rigidbody2D* attachedRigidbody() const;
    // True when the two colliders touched (or overlapped, for triggers) after the last step.
    bool IsTouching(const Collider2D* other) const;
    // True when the world point lies inside the shape as its transform places it now (not as of the last step);
    // false when the collider is disabled or has no area.
    bool OverlapPoint(Vector2 point) const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    enum class Shape { Circle, Box, Edge, Polygon };
    virtual Shape shape() const = 0;
    // The point in the transform's local frame, offset removed (boxes and polygons).
    virtual bool ContainsLocal(Vector2) const { return false; }

private:
    friend class Physics2D;
    friend struct PhysicsScene2D;
    std::vector<b2Fixture*> mFixtures;  // one, or one per segment of an edge
    b2Body* mFixtureBody = nullptr;
    b2Body* mStaticBody = nullptr;
    std::vector<float> mSignature;
};

class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;
protected:
    Shape shape() const override { return Shape::Circle; }
};

class BoxCollider2D : public Collider2D {
public:
    Vector2 size{1, 1};
protected:
    Shape shape() const override { return Shape::Box; }
    bool ContainsLocal(Vector2 p) const override;
};

// An open chain of segments.
class EdgeCollider2D : public Collider2D {
public:
    std::vector<Vector2> points{{-0.5f, 0}, {0.5f, 0}};
protected:
    Shape shape() const override { return Shape::Edge; }
};

// A convex polygon of 3 to 8 points for contacts; OverlapPoint takes any simple polygon, concave too.
class PolygonCollider2D : public Collider2D {
public:
    std::vector<Vector2> points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
protected:
    Shape shape() const override { return Shape::Polygon; }
    bool ContainsLocal(Vector2 p) const override;
};

// Registers the components for templates.
void RegisterPhysics2DTypes();

}  // namespace Engine
