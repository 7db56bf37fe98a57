/*
 * Pins down which component callbacks fire, and in what order, as objects are created, switched on
 * and off, reparented, updated and destroyed. A recording behaviour appends its callbacks to one
 * shared list, and the tests compare that list with an exact sequence. Taking the list also
 * empties it, so a comparison covers what happened since the previous take. Activation,
 * reparenting and immediate destruction report at once, while Start, Update and LateUpdate need a
 * frame to be run. Hooks on the recorder let a test change the world from inside a callback, in
 * the middle of the engine's own walk.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/World.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {

// Shared by all recorders, so events from different objects land in one sequence and their
// relative order can be checked. It outlives a test, which is why SetUp clears it.
std::vector<std::string> gEvents;

// Records every lifecycle event as "<object>.<event>".
class Recorder : public MonoBehaviour {
public:
    // A hook runs after its event has been logged, so whatever the hook triggers shows up later in
    // the list. An empty hook is skipped.
    std::function<void(Recorder*)> onAwake, onUpdate, onEnable, onDisable;
    void Awake() override { Log("Awake"); if (onAwake) onAwake(this); }
    void OnEnable() override { Log("OnEnable"); if (onEnable) onEnable(this); }
    void Start() override { Log("Start"); }
    void Update() override { Log("Update"); if (onUpdate) onUpdate(this); }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDisable() override { Log("OnDisable"); if (onDisable) onDisable(this); }
    void OnDestroy() override { Log("OnDestroy"); }
    // Reads the object's name at the moment of the event. Two recorders on one object write
    // identical entries and can be told apart only by position.
    void Log(const char* e) { gEvents.push_back(gameObject()->name() + "." + e); }
};

class Lifecycle : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        gEvents.clear();
    }
    // The exchange moves the list out and leaves an empty one behind; a bare call throws away the
    // events of the setup.
    std::vector<std::string> Take() { return std::exchange(gEvents, {}); }
};

using V = std::vector<std::string>;

TEST_F(Lifecycle, TreeWakesPreOrderSkippingInactiveChildren) {
    GameObject* root = GameObject::Create("root");
    // Switched off before any component exists, so the AddComponent calls below wake nothing and
    // the whole tree wakes in a single walk.
    root->SetActive(false);
    GameObject* a = GameObject::Create("a", root->transform());
    GameObject* b = GameObject::Create("b", root->transform());
    GameObject* a1 = GameObject::Create("a1", a->transform());
    // Gives b an inactive flag of its own, so activating the root leaves it asleep.
    b->SetActive(false);
    for (GameObject* g : {root, a, b, a1}) g->AddComponent<Recorder>();
    EXPECT_TRUE(Take().empty());

    root->SetActive(true);
    // Awake and OnEnable come as a pair on one object before the walk moves to the next; it is not
    // all Awakes first.
    EXPECT_EQ(Take(), (V{"root.Awake", "root.OnEnable", "a.Awake", "a.OnEnable", "a1.Awake", "a1.OnEnable"}));

    RunFrames(1);
    // A frame goes phase by phase instead: Start on all three objects, then Update on all three,
    // then LateUpdate.
    EXPECT_EQ(Take(), (V{"root.Start", "a.Start", "a1.Start", "root.Update", "a.Update", "a1.Update", "root.LateUpdate",
                         "a.LateUpdate", "a1.LateUpdate"}));

    b->SetActive(true);
    EXPECT_EQ(Take(), (V{"b.Awake", "b.OnEnable"}));
    root->SetActive(false);
    // Recorders were added in the order root, a, b, a1, so b coming last shows that the walk goes
    // down the tree and ignores the order of creation. No frame ran since b woke, so it is
    // disabled without having had Start.
    EXPECT_EQ(Take(), (V{"root.OnDisable", "a.OnDisable", "a1.OnDisable", "b.OnDisable"}));
}

TEST_F(Lifecycle, AwakeThatDeactivatesItsObjectStopsTheWake) {
    GameObject* root = GameObject::Create("root");
    root->SetActive(false);
    GameObject* child = GameObject::Create("child", root->transform());
    auto* r = root->AddComponent<Recorder>();
    root->AddComponent<Recorder>();  // second component on the same object
    child->AddComponent<Recorder>();
    // Hooks only the first of the two recorders on root, so the second one and the child show
    // whether the walk really stopped.
    r->onAwake = [](Recorder* self) { self->gameObject()->SetActive(false); };

    root->SetActive(true);
    // The first Awake ran; nothing else woke because the object went inactive during it.
    EXPECT_EQ(Take(), (V{"root.Awake"}));
    EXPECT_FALSE(child->activeInHierarchy());

    r->onAwake = nullptr;
    root->SetActive(true);
    // The first root.OnEnable belongs to the recorder that already had its Awake and is not woken
    // twice. The Awake and OnEnable after it belong to the second recorder.
    EXPECT_EQ(Take(), (V{"root.OnEnable", "root.Awake", "root.OnEnable", "child.Awake", "child.OnEnable"}));
}

TEST_F(Lifecycle, AddComponentWakesOnActiveObjectOnly) {
    GameObject* on = GameObject::Create("on");
    GameObject* off = GameObject::Create("off");
    off->SetActive(false);
    on->AddComponent<Recorder>();
    auto* disabledLater = off->AddComponent<Recorder>();
    EXPECT_EQ(Take(), (V{"on.Awake", "on.OnEnable"}));
    // Disabled while its object has yet to be active, which separates waking from enabling in the
    // next check.
    disabledLater->SetEnabled(false);
    off->SetActive(true);
    // Awake runs for a disabled behaviour; OnEnable and Start do not.
    EXPECT_EQ(Take(), (V{"off.Awake"}));
    RunFrames(1);
    EXPECT_EQ(Take(), (V{"on.Start", "on.Update", "on.LateUpdate"}));
    disabledLater->SetEnabled(true);
    EXPECT_EQ(Take(), (V{"off.OnEnable"}));
    RunFrames(1);
    // Start was held back until the first frame after enabling, and it still comes before every
    // Update of that frame.
    EXPECT_EQ(Take(), (V{"off.Start", "on.Update", "off.Update", "on.LateUpdate", "off.LateUpdate"}));
}

TEST_F(Lifecycle, DestroyIsDeferredToEndOfFrameButImmediateIsNot) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    auto* ra = a->AddComponent<Recorder>();
    b->AddComponent<Recorder>();
    RunFrames(1);
    Take();

    Ref<GameObject> refA(a), refB(b);
    ra->onUpdate = [b](Recorder* self) {
        Object::Destroy(self->gameObject());  // still alive for the rest of this frame
        EXPECT_FALSE(self->IsDestroyed());
        (void)b;
    };
    RunFrames(1);
    // Destruction waits until LateUpdate has run for both objects, so a still gets its LateUpdate
    // in the frame that condemned it.
    EXPECT_EQ(Take(), (V{"a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
    EXPECT_FALSE(refA);
    EXPECT_TRUE(refB);

    Object::DestroyImmediate(b);
    EXPECT_EQ(Take(), (V{"b.OnDisable", "b.OnDestroy"}));
    EXPECT_FALSE(refB);
    // Neither object leaves anything registered in the world, and the extra frame below shows that
    // no callback list still refers to them.
    EXPECT_EQ(world->ObjectCount(), 0u);
    RunFrames(1);
    EXPECT_TRUE(Take().empty());
}

TEST_F(Lifecycle, DestroyImmediateDuringUpdateSkipsTheDestroyed) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    auto* ra = a->AddComponent<Recorder>();
    b->AddComponent<Recorder>();
    RunFrames(1);
    Take();
    // The earlier frame put both recorders in the update order with a first, so b dies just before
    // its turn.
    ra->onUpdate = [b](Recorder*) { Object::DestroyImmediate(b); };
    RunFrames(1);
    // The end events of b are nested inside a's Update, and b gets neither Update nor LateUpdate
    // afterwards.
    EXPECT_EQ(Take(), (V{"a.Update", "b.OnDisable", "b.OnDestroy", "a.LateUpdate"}));
}

// A behaviour that a sibling's OnDisable destroys while its object deactivates or is destroyed ends once and is
// skipped by the rest of the walk.
TEST_F(Lifecycle, SiblingDestroyedDuringTheWalkIsSkipped) {
    for (bool destroyObject : {false, true}) {
        GameObject* go = GameObject::Create("a");
        Ref<GameObject> ref(go);
        auto* first = go->AddComponent<Recorder>();
        auto* second = go->AddComponent<Recorder>();
        Take();
        // The second recorder ends inside the first one's OnDisable, while the engine is still
        // walking the components of this object.
        first->onDisable = [second](Recorder*) { Object::DestroyImmediate(second); };
        // The first entry is from the first recorder, and the next two are from the second,
        // destroyed by the hook. Destroying the object adds one more OnDestroy, for the first
        // recorder.
        V expected{"a.OnDisable", "a.OnDisable", "a.OnDestroy"};
        if (destroyObject) {
            Object::DestroyImmediate(go);
            expected.push_back("a.OnDestroy");
        } else {
            go->SetActive(false);
        }
        EXPECT_EQ(Take(), expected) << destroyObject;
        EXPECT_EQ(static_cast<bool>(ref), !destroyObject);
        if (!destroyObject) {
            EXPECT_EQ(go->GetComponents<Recorder>().size(), 1u);
            Object::DestroyImmediate(go);
        }
        Take();
    }
}

TEST_F(Lifecycle, RefReadsNullAfterDestroyOfObjectOrComponent) {
    GameObject* go = GameObject::Create("go");
    GameObject* child = GameObject::Create("child", go->transform());
    auto* rec = child->AddComponent<Recorder>();
    Ref<Recorder> rr(rec);
    Ref<Transform> rt(child->transform());
    // A reference converted to a base type follows the same component and reads null together with
    // the original.
    Ref<Component> asBase = rr;
    EXPECT_EQ(rr.get(), rec);
    Object::DestroyImmediate(rec);
    EXPECT_FALSE(rr);
    EXPECT_FALSE(asBase);
    EXPECT_TRUE(rt);
    // Destroying the parent takes the child's transform with it, although nothing named the child.
    Object::DestroyImmediate(go);
    EXPECT_FALSE(rt);
}

TEST_F(Lifecycle, InactiveObjectNeverAwokenGetsNoOnDestroy) {
    GameObject* go = GameObject::Create("go");
    go->SetActive(false);
    go->AddComponent<Recorder>();
    Object::DestroyImmediate(go);
    // OnDestroy is owed only to a component that had Awake, and this one never woke.
    EXPECT_TRUE(Take().empty());
}

TEST_F(Lifecycle, ReparentingUnderInactiveParentDisables) {
    GameObject* off = GameObject::Create("off");
    off->SetActive(false);
    GameObject* go = GameObject::Create("go");
    go->AddComponent<Recorder>();
    Take();
    // The object's own active flag is untouched; it goes inactive through its new parent. Moving
    // it back to the top level enables it again without a second Awake.
    go->transform()->SetParent(off->transform());
    EXPECT_EQ(Take(), (V{"go.OnDisable"}));
    go->transform()->SetParent(nullptr);
    EXPECT_EQ(Take(), (V{"go.OnEnable"}));
}

struct UpdateOnly : Behaviour {
    void Update() override {}
};
struct LateOnly : Behaviour {
    void LateUpdate() override {}
};

TEST(EventMask, FoundFromOverrides) {
    EXPECT_EQ(EventMaskOf<UpdateOnly>(), EvUpdate);
    EXPECT_EQ(EventMaskOf<LateOnly>(), EvLateUpdate);
    // Recorder overrides seven callbacks, yet its mask carries just the two per-frame ones.
    EXPECT_EQ(EventMaskOf<Recorder>(), EvUpdate | EvLateUpdate);
    EXPECT_EQ(EventMaskOf<Behaviour>(), 0);
}

TEST_F(Lifecycle, ExceptionInUpdateIsLoggedAndOthersRun) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    a->AddComponent<Recorder>()->onUpdate = [](Recorder*) { throw std::runtime_error("boom"); };
    b->AddComponent<Recorder>();
    // Gets Start out of the way before the capture and the comparison begin. The hook throws in
    // this frame as well.
    RunFrames(1);
    LogCapture cap;
    Take();
    RunFrames(1);
    EXPECT_TRUE(cap.Contains("boom", LogType::Exception));
    // The exception ends one callback, not the frame: b still updates, and even a receives its
    // LateUpdate.
    EXPECT_EQ(Take(), (V{"a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
}

}  // namespace
