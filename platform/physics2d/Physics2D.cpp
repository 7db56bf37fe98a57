/*
 * Mirrors the enabled bodies and colliders into one Box2D world and turns its contacts into enter
 * and exit events. Enabling a component registers it with gScene, which is rebuilt when the
 * current World changes and is stepped by a FixedStep hook. A step copies transforms, forces and
 * shapes into Box2D, bodies before colliders because a fixture needs its body. It then simulates,
 * writes poses and velocities back, and compares the touching pairs with those of the step before.
 * IsTouching reads the stored pairs, while OverlapPoint works from the transform alone.
 */
#include "platform/physics2d/Physics2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeInfo.h"
#include "platform/core/World.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/physics2d/Rigidbody2D.h"

namespace Engine {

namespace {

b2Vec2 B2(Vector2 v) { return {v.x, v.y}; }

float AngleOf(const Transform* t) { return t->rotation().eulerAngles().z * Mathf::Deg2Rad; }

// Turns v counterclockwise by a radians: (1, 0) by a quarter turn gives (0, 1).
Vector2 Rotate(Vector2 v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

// Shoelace sum over the closed outline. Each edge of the default unit square adds 0.5, so the
// result is 2 / 2 = 1. The absolute value makes the winding order irrelevant; points on one line
// give about 0, which SyncCollider turns away.
float Area(const std::vector<b2Vec2>& p) {
    float a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const b2Vec2& u = p[i];
        const b2Vec2& v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return std::fabs(a) / 2;
}

b2BodyType B2Type(RigidbodyType2D t) {
    switch (t) {
        case RigidbodyType2D::Kinematic: return b2_kinematicBody;
        case RigidbodyType2D::Static: return b2_staticBody;
        default: return b2_dynamicBody;
    }
}

// Holds Refs because either collider may be destroyed before the pair's exit is due. The trigger
// flag is the kind seen at the last step the pair touched, so the exit can still be sent as that
// kind.
struct Contact {
    Ref<Collider2D> a, b;
    bool trigger = false;
};

}  // namespace

// The physics of one engine world.
struct PhysicsScene2D {
    // Serial of the World that b2 was built for. The components' body and fixture pointers may be
    // used only while it matches the current World.
    unsigned long long world = 0;
    // Kept outside b2 so that a value set before a world exists, or during an earlier one, carries
    // over to the next.
    Vector2 gravity{0, -9.81f};
    std::unique_ptr<b2World> b2;
    std::vector<Ref<Collider2D>> colliders;
    std::vector<Ref<Rigidbody2D>> bodies;
    std::map<std::pair<int, int>, Contact> contacts;

    static PhysicsScene2D* Current();

    // Only x, y and the turn about z reach Box2D; depth and tilt stay with the transform.
    b2Body* NewBody(b2BodyType type, const Transform* t) {
        b2BodyDef def;
        def.type = type;
        const Vector3 p = t->position();
        def.position.Set(p.x, p.y);
        def.angle = AngleOf(t);
        return b2->CreateBody(&def);
    }

    // The fixtures' body must still exist here, so call this before destroying it. The emptied
    // signature and list make the next SyncCollider build from scratch.
    void DropFixture(Collider2D* c) {
        if (c->mFixtureBody)
            for (b2Fixture* f : c->mFixtures) c->mFixtureBody->DestroyFixture(f);
        c->mFixtures.clear();
        c->mFixtureBody = nullptr;
        c->mSignature.clear();
    }

    // Box2D frees a body's fixtures along with it, so the colliders forget theirs first; a later
    // DropFixture would otherwise touch freed memory. The caller clears its own pointer to the
    // body.
    void DestroyBody(b2Body* body) {
        for (auto& r : colliders)
            if (Collider2D* c = r.get(); c && c->mFixtureBody == body) {
                c->mFixtures.clear();
                c->mFixtureBody = nullptr;
                c->mSignature.clear();
            }
        b2->DestroyBody(body);
    }

    // Brings the body in line with its component before a step. A missing body is created with
    // mVelocity, which Step saves, so a body disabled in flight resumes at its last speed when
    // enabled again.
    void SyncBody(Rigidbody2D* rb) {
        Transform* t = rb->transform();
        if (!rb->mBody) {
            rb->mBody = NewBody(B2Type(rb->mType), t);
            rb->mBody->SetLinearVelocity(B2(rb->mVelocity));
        }
        b2Body* body = rb->mBody;
        // The type and gravity scale are also registered as fields by member pointer, and a write
        // that way bypasses the setters, so both are brought up to date here.
        if (body->GetType() != B2Type(rb->mType)) body->SetType(B2Type(rb->mType));
        body->SetGravityScale(rb->mGravityScale);
        const Vector3 p = t->position();
        const float angle = AngleOf(t);
        // A pose that differs from the one recorded after the last step means something else moved
        // the transform. The body is then placed there and woken, since Box2D does not simulate a
        // sleeping body. An unmoved transform leaves the body's own pose alone.
        if (p.x != rb->mSyncedPosition.x || p.y != rb->mSyncedPosition.y || angle != rb->mSyncedAngle) {
            body->SetTransform({p.x, p.y}, angle);
            body->SetAwake(true);
        }
        // Box2D clears forces after each step, so a Force acts for one step, while an Impulse
        // changes the velocity here. On a mass of 2 with a step of 0.02, a force of 10 adds 0.1 to
        // the speed and an impulse of 10 adds 5.
        for (const auto& [f, mode] : rb->mPendingForces) {
            if (mode == ForceMode2D::Impulse) body->ApplyLinearImpulseToCenter(B2(f), true);
            else body->ApplyForceToCenter(B2(f), true);
        }
        rb->mPendingForces.clear();
    }

    // The fixture of c on its body, rebuilt when its shape, scale, pose on the body or material changed.
    void SyncCollider(Collider2D* c) {
        Rigidbody2D* rb = c->attachedRigidbody();
        Transform* t = c->transform();
        if (rb && rb->mBody) {
            // The collider has gained a rigidbody, so its private static body goes. The fixtures
            // live on that body and are dropped first.
            if (c->mStaticBody) {
                DropFixture(c);
                b2->DestroyBody(c->mStaticBody);
                c->mStaticBody = nullptr;
            }
        } else if (!c->mStaticBody) {
            c->mStaticBody = NewBody(b2_staticBody, t);
        } else {
            // A static collider moves by moving its body. Its pose relative to that body stays
            // zero, so the signature is unchanged and the fixture survives.
            const b2Vec2 at = c->mStaticBody->GetPosition();
            const Vector3 p = t->position();
            const float angle = AngleOf(t);
            if (at.x != p.x || at.y != p.y || c->mStaticBody->GetAngle() != angle) c->mStaticBody->SetTransform({p.x, p.y}, angle);
        }
        b2Body* body = rb && rb->mBody ? rb->mBody : c->mStaticBody;
        Vector2 relPos;
        float relAngle = 0;
        if (body != c->mStaticBody) {
            // The collider's pose in the body's frame. With the body at (1, 0) turned 90 degrees
            // and the collider at (1, 2), the difference (0, 2) turns back to (2, 0).
            const Transform* bt = rb->transform();
            const Vector3 d = t->position() - bt->position();
            relAngle = AngleOf(t) - AngleOf(bt);
            relPos = Rotate({d.x, d.y}, -AngleOf(bt));
        }
        // Absolute values, so a mirrored object still gets a shape of positive size.
        const Vector3 s3 = t->lossyScale();
        const Vector2 s{std::fabs(s3.x), std::fabs(s3.y)};

        // Everything the fixture is built from, with the shape's own values appended below. A new
        // property that affects the fixture must be added here, or changing it will not rebuild
        // anything.
        std::vector<float> sig{static_cast<float>(c->shape()), s.x, s.y, relPos.x, relPos.y, relAngle, c->offset.x,
                               c->offset.y, c->isTrigger ? 1.f : 0.f, c->friction, c->bounciness};
        // Maps a local point to the body's frame: offset, scale, turn, then shift. Offset (1, 0)
        // at scale 2 and a relative turn of 90 degrees puts the centre at (0, 2) from relPos.
        auto place = [&](Vector2 p) { return B2(relPos + Rotate((p + c->offset).Scale(s), relAngle)); };
        std::vector<b2Vec2> pts;
        switch (c->shape()) {
            case Collider2D::Shape::Circle: sig.push_back(static_cast<CircleCollider2D*>(c)->radius); break;
            case Collider2D::Shape::Box: {
                const Vector2 size = static_cast<BoxCollider2D*>(c)->size;
                sig.push_back(size.x);
                sig.push_back(size.y);
                break;
            }
            case Collider2D::Shape::Edge:
                for (Vector2 p : static_cast<EdgeCollider2D*>(c)->points) {
                    sig.push_back(p.x);
                    sig.push_back(p.y);
                    const b2Vec2 q = place(p);
                    // Box2D cannot use segments of almost no length, so a point within
                    // b2_linearSlop of the last one kept is skipped. The raw point still counts in
                    // the signature.
                    if (pts.empty() || b2DistanceSquared(pts.back(), q) > b2_linearSlop * b2_linearSlop) pts.push_back(q);
                }
                break;
            case Collider2D::Shape::Polygon:
                for (Vector2 p : static_cast<PolygonCollider2D*>(c)->points) {
                    sig.push_back(p.x);
                    sig.push_back(p.y);
                    pts.push_back(place(p));
                }
                break;
        }
        // Keeping an unchanged fixture also keeps its Box2D contacts; destroying it would discard
        // them at every step.
        if (!c->mFixtures.empty() && c->mFixtureBody == body && sig == c->mSignature) return;
        DropFixture(c);

        b2CircleShape circle;
        b2PolygonShape polygon;
        std::vector<b2EdgeShape> edges;  // two-sided segments (Box2D's chains are one-sided)
        b2Shape* shape = nullptr;
        switch (c->shape()) {
            case Collider2D::Shape::Circle: {
                // A circle cannot become an ellipse, so the larger axis wins: radius 0.5 at scale
                // (2, 3) gives 1.5.
                const float r = static_cast<CircleCollider2D*>(c)->radius * std::max(s.x, s.y);
                // Written as a negation so that NaN is turned away along with zero and negative
                // radii.
                if (!(r > 0)) break;
                circle.m_radius = r;
                circle.m_p = place({0, 0});
                shape = &circle;
                break;
            }
            case Collider2D::Shape::Box: {
                const Vector2 size = static_cast<BoxCollider2D*>(c)->size.Scale(s);
                if (!(size.x > b2_linearSlop && size.y > b2_linearSlop)) break;
                // SetAsBox takes half extents, hence the halving.
                polygon.SetAsBox(size.x / 2, size.y / 2, place({0, 0}), relAngle);
                shape = &polygon;
                break;
            }
            case Collider2D::Shape::Edge:
                for (size_t i = 1; i < pts.size(); ++i) edges.emplace_back().SetTwoSided(pts[i - 1], pts[i]);
                // This only marks the collider as usable; the loop below sets each segment in
                // turn.
                if (!edges.empty()) shape = &edges.front();
                break;
            case Collider2D::Shape::Polygon:
                // Box2D builds the convex hull of these points, so a concave outline collides as
                // its hull.
                if (pts.size() >= 3 && pts.size() <= b2_maxPolygonVertices && Area(pts) > 1e-6f) {
                    polygon.Set(pts.data(), static_cast<int32>(pts.size()));
                    shape = &polygon;
                }
                break;
        }
        if (!shape) {
            Debug::LogWarning("Collider2D on " + c->name() + " has no usable shape");
            return;
        }
        // CreateFixture copies the shape, so the locals above are enough. With density 1, a
        // dynamic body's mass follows the area of its fixtures.
        b2FixtureDef def;
        def.shape = shape;
        def.density = 1;
        def.friction = c->friction;
        def.restitution = c->bounciness;
        def.isSensor = c->isTrigger;
        // Collect casts this back to Collider2D, so it must be stored as exactly that pointer
        // type.
        def.userData.pointer = reinterpret_cast<uintptr_t>(c);
        if (edges.empty()) {
            c->mFixtures.push_back(body->CreateFixture(&def));
        } else {
            for (auto& e : edges) {
                def.shape = &e;
                c->mFixtures.push_back(body->CreateFixture(&def));
            }
        }
        c->mFixtureBody = body;
        c->mSignature = std::move(sig);
    }

    static bool Moving(const Collider2D* c) {
        const Rigidbody2D* rb = c->attachedRigidbody();
        return rb && rb->bodyType() != RigidbodyType2D::Static;
    }

    // Both colliders must have fixtures, or mFixtureBody is null. Any touching pair of fixtures is
    // enough.
    static bool Overlap(const Collider2D* a, const Collider2D* b) {
        const b2Transform& ta = a->mFixtureBody->GetTransform();
        const b2Transform& tb = b->mFixtureBody->GetTransform();
        for (const b2Fixture* fa : a->mFixtures)
            for (const b2Fixture* fb : b->mFixtures) {
                const b2Shape* sa = fa->GetShape();
                const b2Shape* sb = fb->GetShape();
                for (int i = 0; i < sa->GetChildCount(); ++i)
                    for (int j = 0; j < sb->GetChildCount(); ++j)
                        if (b2TestOverlap(sa, i, sb, j, ta, tb)) return true;
            }
        return false;
    }

    // Ordered so that both directions share one entry: ids 7 and 3 give (3, 7) either way.
    static std::pair<int, int> Key(const Collider2D* a, const Collider2D* b) {
        const int x = a->GetInstanceID(), y = b->GetInstanceID();
        return {std::min(x, y), std::max(x, y)};
    }

    // Touching pairs after the step: Box2D's contacts, plus triggers between bodies none of which is dynamic
    // where one is a moving (kinematic) body, which Box2D does not pair.
    std::map<std::pair<int, int>, Contact> Collect() {
        std::map<std::pair<int, int>, Contact> now;
        for (b2Contact* k = b2->GetContactList(); k; k = k->GetNext()) {
            if (!k->IsTouching() || !k->IsEnabled()) continue;
            auto* a = reinterpret_cast<Collider2D*>(k->GetFixtureA()->GetUserData().pointer);
            auto* b = reinterpret_cast<Collider2D*>(k->GetFixtureB()->GetUserData().pointer);
            // Pairs of fixtures of the same two colliders collapse into one entry, so a box lying
            // across three segments of an edge raises one enter event.
            now[Key(a, b)] = Contact{Ref<Collider2D>(a), Ref<Collider2D>(b), a->isTrigger || b->isTrigger};
        }
        // Colliders on static or kinematic bodies. They are tested pair by pair, so the cost grows
        // with the square of their number.
        std::vector<Collider2D*> live;
        for (auto& r : colliders)
            if (Collider2D* c = r.get(); c && !c->mFixtures.empty() && c->mFixtureBody->GetType() != b2_dynamicBody) live.push_back(c);
        for (size_t i = 0; i < live.size(); ++i)
            for (size_t j = i + 1; j < live.size(); ++j) {
                Collider2D* a = live[i];
                Collider2D* b = live[j];
                // Shapes on one body move together and are not reported. Without a trigger, a
                // kinematic body passes through static ones without an event.
                if (a->mFixtureBody == b->mFixtureBody || !(a->isTrigger || b->isTrigger)) continue;
                if (!Moving(a) && !Moving(b)) continue;
                if (Overlap(a, b)) now[Key(a, b)] = Contact{Ref<Collider2D>(a), Ref<Collider2D>(b), true};
            }
        return now;
    }

    // Tells the handlers on self's own object about other; Step calls it once for each side.
    static void Send(Collider2D* self, Collider2D* other, bool trigger, bool enter) {
        GameObject* go = self->gameObject();
        Collision2D col{other, self, other->attachedRigidbody(), other->gameObject(), other->transform()};
        // A handler may add or remove components or destroy objects, so the targets are gathered
        // first and each is checked again just before its call.
        std::vector<Ref<Component>> targets;
        for (const auto& comp : go->Components())
            if (dynamic_cast<IPhysics2DHandler*>(comp.get())) targets.emplace_back(comp.get());
        for (auto& ref : targets) {
            auto* h = dynamic_cast<IPhysics2DHandler*>(ref.get());
            if (!h || !IsAlive(other)) continue;
            CallLogged([&] {
                if (trigger) enter ? h->OnTriggerEnter2D(other) : h->OnTriggerExit2D(other);
                else enter ? h->OnCollisionEnter2D(col) : h->OnCollisionExit2D(col);
            });
        }
    }

    void Step(float dt) {
        // Pruning dead entries first lets the two sync loops and the write-back use get() without
        // a null check.
        std::erase_if(bodies, [](const Ref<Rigidbody2D>& r) { return !r.get(); });
        std::erase_if(colliders, [](const Ref<Collider2D>& r) { return !r.get(); });
        for (auto& r : bodies) SyncBody(r.get());
        for (auto& r : colliders) SyncCollider(r.get());
        b2->Step(dt, Physics2D::kVelocityIterations, Physics2D::kPositionIterations);
        for (auto& r : bodies) {
            Rigidbody2D* rb = r.get();
            Transform* t = rb->transform();
            const b2Vec2 p = rb->mBody->GetPosition();
            const float angle = rb->mBody->GetAngle();
            if (rb->mType != RigidbodyType2D::Static) {
                const Vector3 old = t->position();
                // Writes only a changed position and keeps the old z, which Box2D knows nothing
                // about.
                if (p.x != old.x || p.y != old.y) t->SetPosition({p.x, p.y, old.z});
                if (angle != AngleOf(t)) {
                    // Replaces the z angle alone, so a tilt about x or y is kept.
                    Vector3 e = t->rotation().eulerAngles();
                    e.z = angle * Mathf::Rad2Deg;
                    t->SetRotation(Quaternion::Euler(e));
                }
            }
            // Recorded from the transform, not the body, because the two can differ by rounding or
            // a full turn. Comparing against the body's values would make SyncBody take that
            // difference for an outside move.
            rb->mSyncedPosition = t->position();
            rb->mSyncedAngle = AngleOf(t);
            const b2Vec2 v = rb->mBody->GetLinearVelocity();
            rb->mVelocity = {v.x, v.y};
        }

        auto now = Collect();
        auto old = std::move(contacts);
        // Stored before the events so that IsTouching answers for this step inside a handler. The
        // loops walk local maps, so a handler that disables a collider, which erases from
        // contacts, does not disturb them.
        contacts = now;
        for (auto& [key, k] : now)
            if (!old.count(key)) {
                if (Collider2D* a = k.a.get(); a && k.b.get()) Send(a, k.b.get(), k.trigger, true);
                // Looked up again because the first side's handlers may have destroyed either
                // collider.
                if (Collider2D* b = k.b.get(); b && k.a.get()) Send(b, k.a.get(), k.trigger, true);
            }
        // The pair is gone from now, so the old record supplies the colliders and the kind of
        // event.
        for (auto& [key, k] : old)
            if (!now.count(key)) {
                if (Collider2D* a = k.a.get(); a && k.b.get()) Send(a, k.b.get(), k.trigger, false);
                if (Collider2D* b = k.b.get(); b && k.a.get()) Send(b, k.a.get(), k.trigger, false);
            }
    }
};

namespace {
PhysicsScene2D gScene;
}

PhysicsScene2D* PhysicsScene2D::Current() {
    World* w = World::Current();
    if (!w) return nullptr;
    // The scene is built on first use in each World. Replacing b2 frees every body of the previous
    // one.
    if (gScene.world != w->Serial()) {
        // A new world: the old one's bodies died with its objects.
        gScene.world = w->Serial();
        gScene.b2 = std::make_unique<b2World>(B2(gScene.gravity));
        gScene.colliders.clear();
        gScene.bodies.clear();
        gScene.contacts.clear();
        // Added once per World, as this branch runs only on a change. The serial check keeps a
        // hook from stepping a scene built for another World.
        w->AddHook(FramePhase::FixedStep, [] {
            World* cur = World::Current();
            if (cur && gScene.world == cur->Serial() && gScene.b2)
                gScene.Step(static_cast<float>(cur->time().fixedDeltaTime));
        });
    }
    return &gScene;
}

Vector2 Physics2D::gravity() { return gScene.gravity; }

void Physics2D::SetGravity(Vector2 g) {
    gScene.gravity = g;
    if (PhysicsScene2D* s = PhysicsScene2D::Current()) s->b2->SetGravity(B2(g));
}

// Includes the private static bodies of colliders that have no rigidbody.
int Physics2D::BodyCount() {
    PhysicsScene2D* s = PhysicsScene2D::Current();
    return s ? s->b2->GetBodyCount() : 0;
}

// The fixture is built at the next step, by which time a rigidbody enabled later is found too.
void Physics2D::Register(Collider2D* c) {
    if (PhysicsScene2D* s = PhysicsScene2D::Current()) s->colliders.emplace_back(c);
}

void Physics2D::Unregister(Collider2D* c) {
    World* w = World::Current();
    // For another World there is nothing to release: those bodies went with its b2World, and the
    // pointers must not be followed.
    if (!w || gScene.world != w->Serial() || !gScene.b2) return;
    gScene.DropFixture(c);
    if (c->mStaticBody) gScene.b2->DestroyBody(c->mStaticBody);
    c->mStaticBody = nullptr;
    std::erase_if(gScene.colliders, [c](const Ref<Collider2D>& r) { return r == c || !r.get(); });
    // Forgetting the pairs means that a collider disabled between steps ends its contacts without
    // an exit event.
    std::erase_if(gScene.contacts, [c](const auto& kv) { return kv.second.a == c || kv.second.b == c; });
}

void Physics2D::Register(Rigidbody2D* rb) {
    if (PhysicsScene2D* s = PhysicsScene2D::Current()) {
        s->bodies.emplace_back(rb);
        // The body exists from here on, not just from the next step. Recording its pose keeps that
        // step from treating the new body as moved.
        s->SyncBody(rb);
        rb->mSyncedPosition = rb->transform()->position();
        rb->mSyncedAngle = AngleOf(rb->transform());
    }
}

void Physics2D::Unregister(Rigidbody2D* rb) {
    World* w = World::Current();
    if (!w || gScene.world != w->Serial() || !gScene.b2) return;
    // Colliders that were on this body lose their fixtures here and get new ones at the next step,
    // on a parent's body or a static one.
    if (rb->mBody) gScene.DestroyBody(rb->mBody);
    rb->mBody = nullptr;
    std::erase_if(gScene.bodies, [rb](const Ref<Rigidbody2D>& r) { return r == rb || !r.get(); });
}

// Rigidbody2D

void Rigidbody2D::SetBodyType(RigidbodyType2D t) {
    mType = t;
    if (mBody) mBody->SetType(B2Type(t));
}

void Rigidbody2D::SetGravityScale(float g) {
    mGravityScale = g;
    if (mBody) mBody->SetGravityScale(g);
}

Vector2 Rigidbody2D::velocity() const {
    if (!mBody) return mVelocity;
    const b2Vec2 v = mBody->GetLinearVelocity();
    return {v.x, v.y};
}

void Rigidbody2D::SetVelocity(Vector2 v) {
    mVelocity = v;
    if (mBody) mBody->SetLinearVelocity(B2(v));
}

// Both modes wait for the next sync, so velocity() does not show an impulse straight away. Calls
// on kinematic and static bodies are dropped.
void Rigidbody2D::AddForce(Vector2 force, ForceMode2D mode) {
    if (mType != RigidbodyType2D::Dynamic) return;
    mPendingForces.emplace_back(force, mode);
}

// While a body exists its pose is returned, so a transform moved since the last step shows up only
// after the next one.
Vector2 Rigidbody2D::position() const {
    if (!mBody) return static_cast<Vector2>(transform()->position());
    const b2Vec2 p = mBody->GetPosition();
    return {p.x, p.y};
}

void Rigidbody2D::OnEnable() { Physics2D::Register(this); }
void Rigidbody2D::OnDisable() { Physics2D::Unregister(this); }

// Collider2D

Rigidbody2D* Collider2D::attachedRigidbody() const {
    // Starts at the collider's own object, so the nearest rigidbody wins; a disabled one is passed
    // over in favour of one further up.
    for (const Transform* t = transform(); t; t = t->parent())
        if (auto* rb = t->gameObject()->GetComponent<Rigidbody2D>(); rb && rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

bool Collider2D::IsTouching(const Collider2D* other) const {
    if (!other) return false;
    World* w = World::Current();
    if (!w || gScene.world != w->Serial()) return false;
    return gScene.contacts.count(PhysicsScene2D::Key(this, other)) != 0;
}

bool Collider2D::OverlapPoint(Vector2 point) const {
    if (!isActiveAndEnabled()) return false;
    const Vector3 s = transform()->lossyScale();
    if (shape() == Shape::Circle) {  // scaled by the larger axis, as its fixture
        // Radius 0.5 at scale (2, 1) gives 1. A point exactly on the rim counts as inside.
        const float r = static_cast<const CircleCollider2D*>(this)->radius * std::max(std::fabs(s.x), std::fabs(s.y));
        const Vector3 c = transform()->TransformPoint({offset.x, offset.y, 0});
        const float dx = point.x - c.x, dy = point.y - c.y;
        return dx * dx + dy * dy <= r * r;
    }
    // A zero scale cannot be inverted, so this must come before InverseTransformPoint.
    if (s.x == 0 || s.y == 0) return false;  // flattened: no area
    const Vector3 local = transform()->InverseTransformPoint({point.x, point.y, transform()->position().z});
    // Local space has the scale already divided out, so the shapes compare against their unscaled
    // size and points.
    return ContainsLocal(Vector2{local.x, local.y} - offset);
}

bool BoxCollider2D::ContainsLocal(Vector2 p) const {
    return std::fabs(p.x) <= size.x / 2 && std::fabs(p.y) <= size.y / 2;
}

// Even-odd crossing test, so concave outlines hold too.
bool PolygonCollider2D::ContainsLocal(Vector2 p) const {
    if (points.size() < 3) return false;
    bool inside = false;
    // Counts the edges crossed by a ray from p towards positive x. In the default square, (0, 0)
    // crosses only the right side and is inside; (-1, 0) crosses left and right and is outside.
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const Vector2 a = points[i], b = points[j];
        // Comparing with > on both ends counts a shared corner once and skips level edges, which
        // would divide by zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

void Collider2D::OnEnable() { Physics2D::Register(this); }
void Collider2D::OnDisable() { Physics2D::Unregister(this); }

void RegisterPhysics2DTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterCoreTypes();
    // These numbers repeat the values of the enum and must change with it.
    TypeInfo::RegisterEnum<RigidbodyType2D>("Engine.RigidbodyType2D", {{"Dynamic", 0}, {"Kinematic", 1}, {"Static", 2}});
    TypeInfo::Register<Rigidbody2D, Behaviour>("Engine.Rigidbody2D")
        .Field("bodyType", &Rigidbody2D::mType)
        .Field("gravityScale", &Rigidbody2D::mGravityScale);
    TypeInfo::Register<Collider2D, Behaviour>("Engine.Collider2D")
        .Field("isTrigger", &Collider2D::isTrigger)
        .Field("friction", &Collider2D::friction)
        .Field("bounciness", &Collider2D::bounciness)
        .Field("offset", &Collider2D::offset);
    TypeInfo::Register<CircleCollider2D, Collider2D>("Engine.CircleCollider2D").Field("radius", &CircleCollider2D::radius);
    TypeInfo::Register<BoxCollider2D, Collider2D>("Engine.BoxCollider2D").Field("size", &BoxCollider2D::size);
    TypeInfo::Register<EdgeCollider2D, Collider2D>("Engine.EdgeCollider2D").Field("points", &EdgeCollider2D::points);
    TypeInfo::Register<PolygonCollider2D, Collider2D>("Engine.PolygonCollider2D").Field("points", &PolygonCollider2D::points);
}

}  // namespace Engine
