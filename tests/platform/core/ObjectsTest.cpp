/*
 * Covers the object model that components rely on: lookup by type, name and path, sibling order,
 * transforms and rectangles, scenes, time and application events. The tests build small
 * hierarchies and read the results straight back, running frames only where time, fixed steps or
 * the main queue are involved. Inactive objects appear in several lookups because the searches
 * differ in whether they see them. The last two tests are plain arithmetic on the math types and
 * need no world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "platform/core/World.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {

class Objects : public TestSupport::EngineFixture {};

struct Base : MonoBehaviour {};
struct Derived : Base {};

// Compares with a tolerance, since rotating and inverting in floating point does not give exact
// results.
void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}

TEST_F(Objects, GetComponentMatchesBaseClassesInTreeOrder) {
    GameObject* root = GameObject::Create("root");
    GameObject* a = GameObject::Create("a", root->transform());
    GameObject* b = GameObject::Create("b", root->transform());
    GameObject* a1 = GameObject::Create("a1", a->transform());
    auto* d = a1->AddComponent<Derived>();
    auto* bb = b->AddComponent<Base>();
    b->SetActive(false);
    EXPECT_EQ(a1->GetComponent<Base>(), d);
    // The search upwards starts at the component's own object, so it finds that object's transform
    // and not the parent's.
    EXPECT_EQ(d->GetComponentInParent<Transform>(), a1->transform());
    EXPECT_EQ(root->GetComponentsInChildren<Base>(), (std::vector<Base*>{d}));
    // The object a1 was created after b but sits under a, so its component comes first: the result
    // follows the tree.
    EXPECT_EQ(root->GetComponentsInChildren<Base>(true), (std::vector<Base*>{d, bb}));
    EXPECT_EQ(bb->GetComponentInParent<Base>(), nullptr);      // its own object is inactive
    EXPECT_EQ(bb->GetComponentInParent<Base>(true), bb);
}

TEST_F(Objects, FindByNameAndPathOnlyActive) {
    GameObject* root = GameObject::Create("UIRoot");
    GameObject* layer = GameObject::Create("Normal", root->transform());
    GameObject* win = GameObject::Create("UIShop", layer->transform());
    // A bare name matches at any depth. With slashes the path is followed from a root object, and
    // a leading slash is accepted too.
    EXPECT_EQ(GameObject::Find("UIShop"), win);
    EXPECT_EQ(GameObject::Find("UIRoot/Normal/UIShop"), win);
    EXPECT_EQ(GameObject::Find("/UIRoot/Normal"), layer);
    EXPECT_EQ(root->transform()->Find("Normal/UIShop"), win->transform());
    // Hides the window through its parent while its own flag stays on, so the lookup must test the
    // whole chain.
    layer->SetActive(false);
    EXPECT_EQ(GameObject::Find("UIShop"), nullptr);
    EXPECT_EQ(root->transform()->Find("Normal/UIShop"), win->transform());  // transform search sees inactive
}

TEST_F(Objects, SiblingOrderAndSetParent) {
    GameObject* p = GameObject::Create("p");
    GameObject* a = GameObject::Create("a", p->transform());
    GameObject* b = GameObject::Create("b", p->transform());
    GameObject* c = GameObject::Create("c", p->transform());
    // The order becomes c, a, b, which puts a at index 1. Moving b to index 0 afterwards gives b,
    // c, a.
    c->transform()->SetAsFirstSibling();
    EXPECT_EQ(p->transform()->GetChild(0), c->transform());
    EXPECT_EQ(a->transform()->GetSiblingIndex(), 1);
    b->transform()->SetSiblingIndex(0);
    EXPECT_EQ(p->transform()->GetChild(0), b->transform());

    LogCapture cap;
    // The object a is already a child of p. The refused call leaves the hierarchy as it was and
    // reports one error.
    p->transform()->SetParent(a->transform());  // a cycle is refused
    EXPECT_EQ(p->transform()->parent(), nullptr);
    EXPECT_EQ(cap.Count(LogType::Error), 1u);
}

TEST_F(Objects, WorldTransformsAndWorldPositionStays) {
    GameObject* p = GameObject::Create("p");
    p->transform()->SetLocalPosition({10, 0, 0});
    p->transform()->SetLocalRotation(Quaternion::Euler(0, 0, 90));
    p->transform()->SetLocalScale({2, 2, 2});
    GameObject* c = GameObject::Create("c");
    c->transform()->SetLocalPosition({1, 0, 0});

    // Passing false keeps the local values. Local (1, 0, 0) is scaled to (2, 0, 0), turned to (0,
    // 2, 0) and shifted by the parent's (10, 0, 0), giving (10, 2, 0).
    c->transform()->SetParent(p->transform(), false);
    ExpectNear(c->transform()->position(), {10, 2, 0});  // rotated 90 about z, scaled 2

    GameObject* d = GameObject::Create("d");
    d->transform()->SetLocalPosition({5, 5, 0});
    // Passing true keeps the world pose, so the local values are recomputed; under a parent of
    // scale 2 the local scale has to become 0.5.
    d->transform()->SetParent(p->transform(), true);
    ExpectNear(d->transform()->position(), {5, 5, 0});
    ExpectNear(d->transform()->lossyScale(), {1, 1, 1});
    d->transform()->SetParent(nullptr, true);
    ExpectNear(d->transform()->localPosition(), {5, 5, 0});
}

TEST_F(Objects, RectTransformReplacesTransformAndComputesRect) {
    GameObject* canvas = GameObject::Create("canvas");
    auto* crt = canvas->AddComponent<RectTransform>();
    crt->SetSizeDelta({800, 600});
    GameObject* child = GameObject::Create("child", canvas->transform());
    // The object already has a plain transform with a parent. The new component takes its place,
    // and the links in both directions must point to the new one.
    auto* rt = child->AddComponent<RectTransform>();
    EXPECT_EQ(child->transform(), rt);
    EXPECT_EQ(rt->parent(), crt);
    EXPECT_EQ(crt->GetChild(0), rt);

    rt->Stretch();
    // The rectangle is measured from the pivot, which is central here: x is -800 / 2 = -400 and y
    // is -600 / 2 = -300.
    EXPECT_EQ(rt->rect(), (Rect{-400, -300, 800, 600}));
    rt->SetOffsetMin({10, 20});
    rt->SetOffsetMax({-30, -40});
    // The offsets move the edges inwards: 800 - 10 - 30 = 760 wide and 600 - 20 - 40 = 540 high.
    EXPECT_EQ(rt->rect().width, 760);
    EXPECT_EQ(rt->rect().height, 540);
    EXPECT_EQ(rt->offsetMin(), (Vector2{10, 20}));
    EXPECT_EQ(rt->offsetMax(), (Vector2{-30, -40}));

    // Anchored at the parent's top-right corner.
    rt->SetAnchorMin({1, 1});
    rt->SetAnchorMax({1, 1});
    rt->SetSizeDelta({100, 50});
    rt->SetAnchoredPosition({-50, -25});
    // The parent's top-right corner is (400, 300) from its centre. Adding the anchored position
    // (-50, -25) gives (350, 275), so the 100 by 50 child just fits inside the corner.
    Vector3 lp = rt->localPosition();
    EXPECT_FLOAT_EQ(lp.x, 350);
    EXPECT_FLOAT_EQ(lp.y, 275);
}

TEST_F(Objects, ScenesDontDestroyOnLoadAndUnload) {
    SceneData* first = world->ActiveScene();
    GameObject* keep = GameObject::Create("keep");
    GameObject* gone = GameObject::Create("gone");
    GameObject* child = GameObject::Create("child", keep->transform());
    Object::DontDestroyOnLoad(child);  // moves its root
    EXPECT_EQ(keep->scene(), world->DontDestroyScene());
    EXPECT_EQ(child->scene(), world->DontDestroyScene());
    Ref<GameObject> rg(gone);
    SceneData* next = world->CreateScene("next");
    // Another scene takes over before the first is unloaded, so there is an active scene for the
    // object created at the end.
    world->SetActiveScene(next);
    world->UnloadScene(first);
    EXPECT_FALSE(rg);
    EXPECT_TRUE(IsAlive(keep));
    EXPECT_EQ(GameObject::Find("keep"), keep);
    GameObject* fresh = GameObject::Create("fresh");
    EXPECT_EQ(fresh->scene(), next);
}

TEST_F(Objects, TimeAdvancesWithClampAndScale) {
    RunFrames(1, 0.1);
    EXPECT_EQ(Time::frameCount(), 1);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.1f);
    RunFrames(1, 2.0);  // clamped to maximumDeltaTime
    // The 2 second frame is cut to a third of a second for game time, while the unscaled value
    // keeps the full length.
    EXPECT_NEAR(Time::deltaTime(), 1.0 / 3.0, 1e-6);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 2.0f);
    Time::SetTimeScale(0);
    RunFrames(1, 0.1);
    EXPECT_EQ(Time::deltaTime(), 0.f);
    // Real time ignores both the clamp and the zero scale: 0.1 + 2.0 + 0.1 = 2.2.
    EXPECT_NEAR(Time::realtimeSinceStartup(), 2.2, 1e-5);
}

struct FixedCounter : MonoBehaviour {
    int n = 0;
    float dt = 0;
    // Stores the delta as seen from inside the step, where it is the fixed step length and not the
    // frame's.
    void FixedUpdate() override { ++n; dt = Time::deltaTime(); }
};

TEST_F(Objects, FixedStepsFollowScaledTime) {
    auto* f = GameObject::Create("f")->AddComponent<FixedCounter>();
    RunFrames(1, 0.1);  // Start runs before the first fixed step
    // A frame of 0.1 s holds five steps of 0.02 s.
    EXPECT_EQ(f->n, 5);
    EXPECT_FLOAT_EQ(f->dt, 0.02f);
    // Half a step is carried over without running anything; the second 0.01 s completes 0.02 s and
    // triggers the sixth step.
    RunFrames(1, 0.01);
    EXPECT_EQ(f->n, 5);
    RunFrames(1, 0.01);
    EXPECT_EQ(f->n, 6);
}

TEST_F(Objects, MainQueueAndApplicationEvents) {
    int ran = 0;
    std::thread t([this, &ran] { world->Post([&ran] { ++ran; }); });
    // Joining first means the task is certainly queued, so a zero count shows that posting does
    // not run it.
    t.join();
    EXPECT_EQ(ran, 0);
    RunFrames(1);
    EXPECT_EQ(ran, 1);

    struct Focus : MonoBehaviour {
        std::vector<bool> seen;
        void OnApplicationFocus(bool f) override { seen.push_back(f); }
        // Stored inverted so that false means "not in the foreground" for both events, which gives
        // two false entries for losing focus and pausing.
        void OnApplicationPause(bool p) override { seen.push_back(!p); }
    };
    auto* fo = GameObject::Create("f")->AddComponent<Focus>();
    Application::SetFocus(false);
    Application::SetFocus(false);  // no change, no event
    Application::SetPause(true);
    EXPECT_EQ(fo->seen, (std::vector<bool>{false, false}));
    EXPECT_FALSE(Application::IsQuitRequested());
    // Records the request and the exit code and then returns, so the test can carry on.
    Application::Quit(3);
    EXPECT_TRUE(Application::IsQuitRequested());
    EXPECT_EQ(world->app().exitCode, 3);
}

TEST(Math, QuaternionEulerRoundTripAndRotation) {
    Quaternion q = Quaternion::Euler(30, 45, 60);
    Vector3 e = q.eulerAngles();
    EXPECT_NEAR(e.x, 30, 1e-3);
    EXPECT_NEAR(e.y, 45, 1e-3);
    EXPECT_NEAR(e.z, 60, 1e-3);
    // A turn of 90 degrees about y takes the z axis to the x axis, which fixes the direction of
    // rotation.
    Vector3 v = Quaternion::Euler(0, 90, 0) * Vector3{0, 0, 1};
    EXPECT_NEAR(v.x, 1, 1e-5);
    EXPECT_NEAR(v.z, 0, 1e-5);
    Quaternion inv = q * q.Inverse();
    EXPECT_NEAR(inv.w, 1, 1e-5);
    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, q, {2, 2, 2});
    // Sends a point through the matrix and back, so the inverse has to undo translation, rotation
    // and scale together.
    Vector3 back = m.Inverse().MultiplyPoint(m.MultiplyPoint({4, 5, 6}));
    EXPECT_NEAR(back.x, 4, 1e-4);
    EXPECT_NEAR(back.y, 5, 1e-4);
    EXPECT_NEAR(back.z, 6, 1e-4);
}

TEST(Math, HsvRoundTrip) {
    float h, s, v;
    Color::RGBToHSV({0.2f, 0.4f, 0.8f, 1}, h, s, v);
    Color c = Color::HSVToRGB(h, s, v);
    EXPECT_NEAR(c.r, 0.2f, 1e-5);
    EXPECT_NEAR(c.g, 0.4f, 1e-5);
    EXPECT_NEAR(c.b, 0.8f, 1e-5);
    // In HSV the value is the largest channel, here blue at 0.8.
    EXPECT_NEAR(v, 0.8f, 1e-6);
}

}  // namespace
