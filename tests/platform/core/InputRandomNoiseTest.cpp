// Injected keys and mouse buttons as frame edges, Invoke by method name, FindObjectsOfType, the seeded random
// numbers and Perlin noise.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/TypeInfo.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {

// Switches its own object off when called, so a second pending call has to reach an inactive
// object.
class Closer : public MonoBehaviour {
public:
    int calls = 0;
    void CloseThis() {
        ++calls;
        gameObject()->SetActive(false);
    }
};

class CoreHelpersTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        RegisterCoreTypes();
        // The type registry outlasts a single test, so the type is registered once. Invoke finds
        // CloseThis through this entry.
        if (!TypeInfo::Get<Closer>())
            TypeInfo::Register<Closer, MonoBehaviour>("CoreTest.Closer").Method("CloseThis", &Closer::CloseThis);
    }
};

TEST_F(CoreHelpersTest, InjectedKeysAndButtonsShowAsEdgesInTheNextFrameOnly) {
    // One step: the events injected before a frame and the state expected after it. Down and up
    // hold for a single frame, while held lasts until the release, so in the second row Q is held
    // but no longer down.
    struct Frame {
        std::vector<std::pair<KeyCode, bool>> keys;
        std::vector<std::pair<int, bool>> buttons;
        bool qDown, qHeld, qUp, leftUp, leftHeld;
    };
    const Frame frames[] = {
        {{{KeyCode::Q, true}}, {}, true, true, false, false, false},
        {{}, {{0, true}}, false, true, false, false, true},
        {{{KeyCode::Q, false}}, {{0, false}}, false, false, true, true, false},
        {{}, {}, false, false, false, false, false},
        // A press and release within one frame: both edges, not held.
        {{{KeyCode::Q, true}, {KeyCode::Q, false}}, {{0, true}, {0, false}}, true, false, true, true, false},
    };
    int i = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE(i++);
        for (auto [k, d] : f.keys) Input::InjectKey(k, d);
        for (auto [b, d] : f.buttons) Input::InjectMouseButton(b, d);
        // Checked only in rows that inject keys: in the others the edge from the previous frame
        // may still be showing.
        EXPECT_FALSE(Input::GetKeyDown(KeyCode::Q) && !f.keys.empty());  // nothing before the frame's input step
        RunFrames(1);
        EXPECT_EQ(Input::GetKeyDown(KeyCode::Q), f.qDown);
        EXPECT_EQ(Input::GetKey(KeyCode::Q), f.qHeld);
        EXPECT_EQ(Input::GetKeyUp(KeyCode::Q), f.qUp);
        EXPECT_EQ(Input::GetMouseButtonUp(0), f.leftUp);
        EXPECT_EQ(Input::GetMouseButton(0), f.leftHeld);
        EXPECT_FALSE(Input::GetKeyDown(KeyCode::P));
        EXPECT_FALSE(Input::GetMouseButtonUp(1));
    }
    // Not yet taken up by a frame when the world restarts, so the pending event must be dropped
    // with the old world.
    Input::InjectKey(KeyCode::S, true);
    Restart();  // a new world forgets the old one's keys
    RunFrames(1);
    EXPECT_FALSE(Input::GetKey(KeyCode::S));
}

TEST_F(CoreHelpersTest, AnInjectedPointerPositionHoldsFromTheNextFrameUntilTheNextOne) {
    Input::InjectMousePosition({40, 30});
    Input::InjectMousePosition({120, 60});  // the last one of the frame wins
    // Injection only queues the position; the old one is reported until a frame runs.
    EXPECT_EQ(Input::mousePosition(), Vector2(0, 0));
    RunFrames(1);
    EXPECT_EQ(Input::mousePosition(), Vector2(120, 60));
    RunFrames(2);
    EXPECT_EQ(Input::mousePosition(), Vector2(120, 60));
    // Still pending at the restart, so it is lost and the position is back at the origin.
    Input::InjectMousePosition({5, 5});
    Restart();
    RunFrames(1);
    EXPECT_EQ(Input::mousePosition(), Vector2(0, 0));
}

TEST_F(CoreHelpersTest, InvokeCallsTheMethodAfterTheDelayEvenOnceTheObjectIsInactive) {
    auto* c = GameObject::Create("Panel")->AddComponent<Closer>();
    c->Invoke("CloseThis", 0.2f);
    c->Invoke("CloseThis", 0.3f);
    // Steps of 0.0166 s: 11 frames reach 0.183 s, before the first call; 13 reach 0.216 s, between
    // the two; 23 reach 0.382 s, past both.
    RunFrames(11, 0.0166);  // 0.18 s
    EXPECT_EQ(c->calls, 0);
    RunFrames(2, 0.0166);
    EXPECT_EQ(c->calls, 1);
    EXPECT_FALSE(c->gameObject()->activeSelf());
    RunFrames(10, 0.0166);
    // The first call made the object inactive, and the second still arrived.
    EXPECT_EQ(c->calls, 2);

    // Destroyed before it is due: dropped. An unknown method: an error, nothing scheduled.
    auto* d = GameObject::Create("Gone")->AddComponent<Closer>();
    d->Invoke("CloseThis", 0.1f);
    Object::Destroy(d->gameObject());
    RunFrames(20);
    LogCapture log;
    auto* e = GameObject::Create("E")->AddComponent<Closer>();
    e->Invoke("Missing", 0);
    RunFrames(2);
    EXPECT_EQ(e->calls, 0);
    // The message has the bare class name, without the prefix it was registered under.
    EXPECT_TRUE(log.Contains("Trying to Invoke method: Closer.Missing couldn't be called."));
}

TEST_F(CoreHelpersTest, CancelInvokeDropsPendingCallsByNameOrAll) {
    auto* c = GameObject::Create("Panel")->AddComponent<Closer>();
    c->Invoke("CloseThis", 0.1f);
    c->Invoke("CloseThis", 0.2f);
    // Cancelling by name drops every pending call of that name, here both delays, and leaves other
    // names alone.
    c->CancelInvoke("Other");  // another name: nothing dropped
    c->CancelInvoke("CloseThis");
    RunFrames(20);
    EXPECT_EQ(c->calls, 0);
    c->gameObject()->SetActive(true);
    c->Invoke("CloseThis", 0.1f);
    c->CancelInvoke();
    c->Invoke("CloseThis", 0.1f);  // scheduled after the cancel: runs
    RunFrames(20);
    // One and not two: the call scheduled before the cancel is gone.
    EXPECT_EQ(c->calls, 1);
}

TEST_F(CoreHelpersTest, FindObjectsOfTypeSkipsInactiveObjectsAndDisabledBehaviours) {
    auto* a = GameObject::Create("A")->AddComponent<Closer>();
    auto* b = GameObject::Create("B")->AddComponent<Closer>();
    auto* c = GameObject::Create("C")->AddComponent<Closer>();
    // Placed under C, so switching C off later takes this one out of the results as well, although
    // its own object was not touched.
    auto* child = GameObject::Create("D", c->transform())->AddComponent<Closer>();
    b->SetEnabled(false);
    EXPECT_EQ(world->FindObjectsOfType<Closer>(), (std::vector<Closer*>{a, c, child}));
    c->gameObject()->SetActive(false);
    EXPECT_EQ(world->FindObjectsOfType<Closer>(), (std::vector<Closer*>{a}));
}

// The same seed must give the same sequence, so the first 50 draws are recorded and compared after
// seeding again.
TEST_F(CoreHelpersTest, SeededRandomRepeatsAndKeepsItsRanges) {
    Random::InitState(42);
    std::vector<float> first;
    for (int i = 0; i < 50; ++i) first.push_back(Random::Range(-1000.f, 1000.f));
    Random::InitState(42);
    std::set<int> ints;
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(Random::Range(-1000.f, 1000.f), first[i]);
    }
    for (int i = 0; i < 2000; ++i) {
        const float f = Random::Range(3.172f, 3.513f);
        // Float ranges may include their upper end; the int range below leaves it out, so Range(0,
        // 4) gives 0 to 3.
        EXPECT_GE(f, 3.172f);
        EXPECT_LE(f, 3.513f);
        const int n = Random::Range(0, 4);
        EXPECT_GE(n, 0);
        EXPECT_LT(n, 4);
        ints.insert(n);
    }
    // All four values turn up in 2000 draws. The seed is fixed, so this cannot fail by chance.
    EXPECT_EQ(ints.size(), 4u);
    // An empty int range returns its lower bound.
    EXPECT_EQ(Random::Range(5, 5), 5);
    Random::InitState(43);
    EXPECT_NE(Random::Range(-1000.f, 1000.f), first[0]);
}

TEST_F(CoreHelpersTest, PerlinNoiseIsSmoothBoundedAndHalfOnTheLattice) {
    // At whole-number coordinates the noise takes its middle value.
    EXPECT_FLOAT_EQ(Mathf::PerlinNoise(3, 7), 0.5f);
    // Start at the wrong ends, so the first sample sets both.
    float lo = 1, hi = 0;
    for (int i = 0; i < 4000; ++i) {
        // The path runs from x = -300 to about 392, so it covers negative coordinates too, and the
        // odd steps keep it off the lattice points for the most part.
        const float x = i * 0.173f - 300, y = i * 0.071f + 1000;
        const float v = Mathf::PerlinNoise(x, y);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        // Continuous: a small step changes it a little.
        EXPECT_NEAR(Mathf::PerlinNoise(x + 1e-3f, y), v, 0.01f);
    }
    EXPECT_GE(lo, 0.f);
    EXPECT_LE(hi, 1.f);
    EXPECT_GT(hi - lo, 0.5f);  // it does vary
    // Far beyond what an int can hold. The result has to be repeatable and also not NaN, as NaN
    // would not equal itself.
    EXPECT_EQ(Mathf::PerlinNoise(1e30f, 2), Mathf::PerlinNoise(1e30f, 2));
}

}  // namespace
