// 2D physics: bodies falling, forces, bounces, contact and trigger events after the fixed step, the trigger rule
// for bodies moved by their transform, and destroys from inside a callback.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/physics2d/Physics2D.h"
#include "platform/physics2d/Rigidbody2D.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {

// Records every event as "<event> <other object>".
class Recorder : public MonoBehaviour, public IPhysics2DHandler {
public:
    // Kept in order of arrival. Tests compare the whole list, so a repeated or unexpected event
    // fails them just as a lost one does.
    std::vector<std::string> events;
    // When set, an enter event also destroys the object on the other side, while the callback is
    // still running.
    bool destroyOtherOnEnter = false;
    void OnCollisionEnter2D(const Collision2D& c) override {
        events.push_back("collision-enter " + c.gameObject->name());
        // In a collision, `gameObject` is the partner while `otherCollider` is the collider on the
        // receiver's own side, so it must belong to the object this recorder sits on.
        EXPECT_EQ(c.otherCollider->gameObject(), gameObject());
        if (destroyOtherOnEnter) Object::Destroy(c.gameObject);
    }
    void OnCollisionExit2D(const Collision2D& c) override { events.push_back("collision-exit " + c.gameObject->name()); }
    void OnTriggerEnter2D(Collider2D* other) override {
        events.push_back("trigger-enter " + other->name());
        if (destroyOtherOnEnter) Object::Destroy(other->gameObject());
    }
    void OnTriggerExit2D(Collider2D* other) override { events.push_back("trigger-exit " + other->name()); }
};

class Physics2DTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        RegisterPhysics2DTypes();
    }
    // Frames of exactly one fixed step each.
    void Steps(int n) { RunFrames(n, 0.02); }

    // Builds an object at `pos` with a Recorder and a collider of type C, and returns the collider
    // so that a test can set its size before the first step. With `withBody` false no Rigidbody2D
    // is added and `type` has no effect.
    template <class C>
    C* Body(const std::string& name, Vector3 pos, RigidbodyType2D type, bool withBody = true) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        if (withBody) go->AddComponent<Rigidbody2D>()->SetBodyType(type);
        go->AddComponent<Recorder>();
        return go->AddComponent<C>();
    }
    // Takes any component of the object, since the Recorder is looked up beside it.
    static Recorder* Rec(Component* c) { return c->GetComponent<Recorder>(); }
    // The box is 1 high and centred at y -0.5, so its top lies at y 0 and a ball of radius 0.5
    // comes to rest with its centre at 0.5. It has no Rigidbody2D.
    Collider2D* Ground() {
        auto* box = Body<BoxCollider2D>("Ground", {0, -0.5f, 0}, RigidbodyType2D::Static, false);
        box->size = {20, 1};
        return box;
    }
};

TEST_F(Physics2DTest, ADynamicBallFallsLandsOnTheGroundAndBothSidesHearIt) {
    Collider2D* ground = Ground();
    // The z of 5 plays no part in 2D physics. It is there to check that writing the simulated
    // position back to the transform keeps z.
    auto* ball = Body<CircleCollider2D>("Ball", {0, 2, 5}, RigidbodyType2D::Dynamic);
    Steps(1);
    // One step of gravity from rest (semi-implicit Euler): v = g dt, y = 2 + g dt^2.
    EXPECT_NEAR(ball->GetComponent<Rigidbody2D>()->velocity().y, -9.81f * 0.02f, 1e-4f);
    // The velocity is updated before the position, so the first step already moves the ball: 9.81
    // * 0.02 * 0.02 is about 0.0039, which gives y 1.9961.
    EXPECT_NEAR(ball->transform()->position().y, 2 - 9.81f * 0.02f * 0.02f, 1e-5f);
    EXPECT_EQ(ball->transform()->position().z, 5);
    // The ball's lower side starts 1.5 above the ground and needs about 0.55 s, or 28 steps, to
    // fall. The 100 steps are 2 s, which leaves time to settle.
    Steps(100);
    EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.02f);
    // A single enter and no exit: resting on the ground keeps the contact alive and must not
    // report it again.
    EXPECT_EQ(Rec(ball)->events, std::vector<std::string>{"collision-enter Ground"});
    EXPECT_EQ(Rec(ground)->events, std::vector<std::string>{"collision-enter Ball"});
    EXPECT_TRUE(ball->IsTouching(ground));
}

TEST_F(Physics2DTest, ForcesBouncesAndGravityScale) {
    struct Case {
        const char* name;
        float gravityScale, bounciness;
        Vector2 force;
        ForceMode2D mode;
        int steps;
        float wantDv;  // velocity change over the steps
        float tol;
    };
    // A unit-radius circle of density 1 has mass pi.
    const float mass = Mathf::PI;
    // Expected changes in numbers: a force of 10 over one step gives 10 / 3.1416 * 0.02 = 0.064,
    // the same value as an impulse gives 3.18 regardless of the step length, and half gravity over
    // 10 steps (0.2 s) gives -0.981.
    const Case cases[] = {
        {"force over one step", 0, 0, {0, 10}, ForceMode2D::Force, 1, 10 / mass * 0.02f, 1e-4f},
        {"impulse at once", 0, 0, {0, 10}, ForceMode2D::Impulse, 1, 10 / mass, 1e-4f},
        {"no gravity, no force", 0, 0, {0, 0}, ForceMode2D::Force, 10, 0, 0},
        {"half gravity", 0.5f, 0, {0, 0}, ForceMode2D::Force, 10, -9.81f * 0.5f * 0.2f, 1e-3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* ball = Body<CircleCollider2D>(c.name, {0, 50, 0}, RigidbodyType2D::Dynamic);
        ball->radius = 1;
        auto* rb = ball->GetComponent<Rigidbody2D>();
        rb->SetGravityScale(c.gravityScale);
        Steps(1);  // fixtures exist from the first step on: forces are applied with the mass known
        // The step before has already applied gravity, about -0.098 in the half gravity case, so
        // the change is measured from here and not from zero.
        const float v0 = rb->velocity().y;
        rb->AddForce(c.force, c.mode);
        Steps(c.steps);
        // The extra 1e-4 keeps a small margin for rounding in the case whose own tolerance is 0.
        EXPECT_NEAR(rb->velocity().y - v0, c.wantDv, c.tol + 1e-4f);
        // Removed at once, because the next case places its ball at the same spot and the two
        // would collide.
        Object::DestroyImmediate(ball->gameObject());
    }
}

TEST_F(Physics2DTest, ABouncyBallGoesBackUpAndASolidOneStays) {
    // Ground and ball get the same bounciness, so the result does not hang on which side's value
    // is used.
    for (float bounciness : {0.f, 1.f}) {
        Collider2D* ground = Ground();
        ground->bounciness = bounciness;
        auto* ball = Body<CircleCollider2D>("Ball", {0, 3, 0}, RigidbodyType2D::Dynamic);
        ball->bounciness = bounciness;
        // Starts above the drop height of 3, so the first step replaces it with a real position.
        float lowest = 10;
        bool wentUp = false;
        // 150 steps are 3 s. The fall from 3 to the contact height of 0.5 takes about 0.7 s, so
        // there is ample time to see a rebound.
        for (int i = 0; i < 150; ++i) {
            Steps(1);
            const float y = ball->transform()->position().y;
            if (y < lowest) lowest = y;
            // A rise counts when it is more than 0.5 above the lowest point so far, so small
            // corrections of a ball at rest are not taken for a bounce.
            if (y > lowest + 0.5f) wentUp = true;
        }
        EXPECT_EQ(wentUp, bounciness > 0) << bounciness;
        Object::DestroyImmediate(ball->gameObject());
        Object::DestroyImmediate(ground->gameObject());
    }
}

TEST_F(Physics2DTest, ABodyMovedByItsTransformEntersAndLeavesStaticTriggers) {
    struct Case {
        const char* name;
        RigidbodyType2D ballType;
        bool ballHasBody, starIsTrigger;
        bool wantEvents;
    };
    // Events are expected when the star is a trigger and the ball has a body, even a kinematic one
    // or one placed by its transform. A solid static star gives a kinematic ball nothing, and
    // neither do two colliders without a body. In the last row the body type is ignored.
    const Case cases[] = {
        {"kinematic ball, static trigger", RigidbodyType2D::Kinematic, true, true, true},
        {"transform-moved dynamic ball", RigidbodyType2D::Dynamic, true, true, true},
        {"kinematic ball, static solid", RigidbodyType2D::Kinematic, true, false, false},
        {"no body: two static colliders", RigidbodyType2D::Static, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* star = Body<BoxCollider2D>("objStar", {3, 0, 0}, RigidbodyType2D::Static, false);
        star->isTrigger = c.starIsTrigger;
        auto* ball = Body<CircleCollider2D>("Ball", {0, 0, 0}, c.ballType, c.ballHasBody);
        ball->radius = 0.2f;
        // The ball has no body in one of the cases, hence the check. Without gravity a dynamic
        // ball stays where its transform puts it.
        if (auto* rb = ball->GetComponent<Rigidbody2D>()) rb->SetGravityScale(0);
        // The first step runs with the two 3 units apart, so the later enter comes from the move
        // and not from the way they were created.
        Steps(1);
        ball->transform()->SetPosition({3, 0, 0});
        Steps(1);
        // Still inside the star: a small move within the overlap must not give a second enter.
        ball->transform()->SetPosition({3, 0.1f, 0});
        Steps(1);
        // Far beyond the star, so the next step has to report the exit.
        ball->transform()->SetPosition({8, 0, 0});
        Steps(1);
        const std::vector<std::string> want = c.wantEvents ? std::vector<std::string>{"trigger-enter objStar", "trigger-exit objStar"}
                                                           : std::vector<std::string>{};
        const std::vector<std::string> wantStar = c.wantEvents ? std::vector<std::string>{"trigger-enter Ball", "trigger-exit Ball"}
                                                               : std::vector<std::string>{};
        EXPECT_EQ(Rec(ball)->events, want);
        // The star has no body of its own, yet it must hear the same pair of events as the ball,
        // with the names swapped.
        EXPECT_EQ(Rec(star)->events, wantStar);
        Object::DestroyImmediate(ball->gameObject());
        Object::DestroyImmediate(star->gameObject());
    }
}

TEST_F(Physics2DTest, ADestroyFromACallbackWaitsForTheEndOfTheFrame) {
    Collider2D* ground = Ground();
    Rec(ground)->destroyOtherOnEnter = true;
    // With radius 0.5 the ball starts 0.1 above the ground and lands after roughly 7 steps, well
    // within the limit of 100 passed to RunUntil.
    auto* ball = Body<CircleCollider2D>("Ball", {0, 0.6f, 0}, RigidbodyType2D::Dynamic);
    // The raw `ball` pointer must not be used once the object is destroyed. This Ref turns null
    // instead, so it can be asked afterwards.
    Ref<GameObject> ballObject(ball->gameObject());
    ASSERT_TRUE(RunUntil([&] { return !Rec(ground)->events.empty(); }, 100, 0.02));
    // RunUntil returns between frames, so the destroy requested in the callback has been carried
    // out by now.
    EXPECT_FALSE(ballObject.get());
    // The ground keeps its enter event and gets no exit for the partner that was destroyed.
    EXPECT_EQ(Rec(ground)->events, std::vector<std::string>{"collision-enter Ball"});
    Steps(5);
    // The remaining one is the ground: a collider without a Rigidbody2D counts as a body too.
    EXPECT_EQ(Physics2D::BodyCount(), 1);
}

TEST_F(Physics2DTest, ScaledCollidersAreRebuiltAndInactiveObjectsLeaveTheWorld) {
    auto* star = Body<CircleCollider2D>("objStar", {0, 0, 0}, RigidbodyType2D::Static, false);
    star->isTrigger = true;
    star->radius = 0.1f;
    auto* ball = Body<CircleCollider2D>("Ball", {1, 0, 0}, RigidbodyType2D::Kinematic);
    ball->radius = 0.1f;
    // The radii add up to 0.2 while the centres are 1 apart, so nothing touches yet.
    Steps(2);
    EXPECT_TRUE(Rec(ball)->events.empty());
    ball->transform()->SetLocalScale({10, 10, 1});  // radius 1: reaches the star
    // No field of the collider was changed, so the step itself has to notice the new scale and
    // rebuild the shape.
    Steps(1);
    EXPECT_EQ(Rec(ball)->events, std::vector<std::string>{"trigger-enter objStar"});
    EXPECT_EQ(Physics2D::BodyCount(), 2);
    ball->gameObject()->SetActive(false);
    // Deactivating takes the body out at once, with no step in between. After reactivating, a step
    // runs before the count is checked.
    EXPECT_EQ(Physics2D::BodyCount(), 1);
    ball->gameObject()->SetActive(true);
    Steps(1);
    EXPECT_EQ(Physics2D::BodyCount(), 2);
}

TEST_F(Physics2DTest, EdgeAndPolygonGroundsStopABall) {
    struct Case {
        const char* name;
        std::function<Collider2D*(GameObject*)> ground;
        float restY;  // the ball's centre at rest (radius 0.5)
    };
    // The rest height is the top of the ground plus the radius: 0 + 0.5 for the edges and 0.25 +
    // 0.5 = 0.75 for the polygon.
    const Case cases[] = {
        {"edge", [](GameObject* go) {
             auto* e = go->AddComponent<EdgeCollider2D>();
             // The middle point lies exactly below the ball, so it lands on the joint of two
             // segments. That must still count as one contact with one enter event.
             e->points = {{-5, 0}, {0, 0}, {5, 0}};
             return e;
         }, 0.5f},
        {"two-point edge", [](GameObject* go) {
             auto* e = go->AddComponent<EdgeCollider2D>();
             e->points = {{-5, 0}, {5, 0}};
             return e;
         }, 0.5f},
        {"polygon", [](GameObject* go) {
             auto* p = go->AddComponent<PolygonCollider2D>();
             p->points = {{-5, -1}, {5, -1}, {5, 0.25f}, {-5, 0.25f}};
             return p;
         }, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* groundObject = GameObject::Create("Ground");
        groundObject->AddComponent<Recorder>();
        c.ground(groundObject);
        auto* ball = Body<CircleCollider2D>("Ball", {0, 2, 0}, RigidbodyType2D::Dynamic);
        // 3 s of simulation, enough to fall 1.5 or less and come to rest.
        Steps(150);
        EXPECT_NEAR(ball->transform()->position().y, c.restY, 0.03f);
        EXPECT_EQ(Rec(ball)->events, std::vector<std::string>{"collision-enter Ground"});
        Object::DestroyImmediate(ball->gameObject());
        Object::DestroyImmediate(groundObject);
    }
}

// OverlapPoint reads the transform as it is now: no step needed after a move.
TEST_F(Physics2DTest, OverlapPointOfBoxesPolygonsAndCircles) {
    GameObject* boxObject = GameObject::Create("Box");
    boxObject->transform()->SetPosition({10, 0, 0});
    // Turned by 45 degrees, the box holds the points with |dx| + |dy| up to 1.414 from its centre.
    // So x 11.3 is inside and 11.5 is not, and (10.9, 0.9) is outside with a sum of 1.8, though an
    // unrotated box would hold it.
    boxObject->transform()->SetRotation(Quaternion::Euler({0, 0, 45}));
    auto* box = boxObject->AddComponent<BoxCollider2D>();
    box->size = {2, 2};  // a diamond reaching sqrt(2) along the axes

    GameObject* notchObject = GameObject::Create("Notch");
    notchObject->transform()->SetPosition({-10, 0, 0});
    notchObject->transform()->SetLocalScale({2, 2, 1});
    // In the world the outline spans x -13 to -7 and y -2 to 2, with the notch over x -11 to -9
    // from y 0 up. The point (-10, 1) is therefore within the bounds but outside the shape, which
    // a test of the bounds or the convex hull would get wrong.
    auto* notch = notchObject->AddComponent<PolygonCollider2D>();
    // A U open at the top: its notch spans x -0.5..0.5 from y 0 up (x2 in the world).
    notch->points = {{-1.5f, -1}, {1.5f, -1}, {1.5f, 1}, {0.5f, 1}, {0.5f, 0}, {-0.5f, 0}, {-0.5f, 1}, {-1.5f, 1}};

    GameObject* ballObject = GameObject::Create("Ball");
    ballObject->transform()->SetPosition({0, 10, 0});
    ballObject->transform()->SetLocalScale({1, 3, 1});
    auto* ball = ballObject->AddComponent<CircleCollider2D>();
    // The offset moves the centre to (1, 10). The radius 0.5 grows by the larger scale, 3, to 1.5:
    // x 2.4 is 1.4 away and inside, while y 11.6 and x -0.6 are 1.6 away and outside.
    ball->offset = {1, 0};

    struct Case {
        const char* name;
        const Collider2D* collider;
        Vector2 point;
        bool inside;
    } cases[] = {
        {"45 degree box centre", box, {10, 0}, true},
        {"45 degree box along x past the half size", box, {11.3f, 0}, true},
        {"45 degree box beyond its corner", box, {11.5f, 0}, false},
        {"45 degree box an unrotated corner", box, {10.9f, 0.9f}, false},
        {"concave polygon base", notch, {-10, -1}, true},
        {"concave polygon in the notch", notch, {-10, 1}, false},
        {"concave polygon left arm", notch, {-12, 1}, true},
        {"concave polygon right arm", notch, {-8, 1.5f}, true},
        {"concave polygon beyond the scaled outline", notch, {-13.2f, 0}, false},
        {"circle offset centre", ball, {1, 10}, true},
        {"circle radius scaled by the larger axis", ball, {2.4f, 10}, true},
        {"circle beyond the scaled radius", ball, {1, 11.6f}, false},
        {"circle transform origin is outside", ball, {-0.6f, 10}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.collider->OverlapPoint(c.point), c.inside);
    }

    boxObject->transform()->SetPosition({20, 0, 0});
    EXPECT_FALSE(box->OverlapPoint({10, 0}));
    EXPECT_TRUE(box->OverlapPoint({20, 0}));
    // The point is still at the box's centre, so the false below comes from the disabled state
    // alone.
    box->SetEnabled(false);
    EXPECT_FALSE(box->OverlapPoint({20, 0}));
    // A scale of zero cannot be inverted to bring the point into local space. The collider must
    // answer false and not compute with infinities.
    notchObject->transform()->SetLocalScale({0, 0, 1});
    EXPECT_FALSE(notch->OverlapPoint({-10, 0}));
    // Two points enclose no area. The tested point lies on the line between them, at local x 0.5,
    // and the scale goes back to 1 so that the outline alone is the reason for the false.
    notch->points = {{0, 0}, {1, 0}};
    notchObject->transform()->SetLocalScale({1, 1, 1});
    EXPECT_FALSE(notch->OverlapPoint({-9.5f, 0}));
}

}  // namespace
