/*
 * Runs the single live engine world: it owns objects and scenes, advances time, and drives
 * behaviours through their lifecycle once per Tick. A behaviour goes from ActivateTree through
 * WakeComponent and EnableBehaviour into a pending-start queue, and joins the per-event lists only
 * once it has started. Handlers may create, disable or destroy objects while a walk is in
 * progress, so walks hold Ref handles that turn null, list removals leave holes, and DestroyLater
 * requests wait for a late step of the frame. An exception thrown by an event handler is logged,
 * and the frame goes on.
 */
#include "platform/core/World.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <typeinfo>

#include "platform/core/Debug.h"

namespace Engine {
namespace {
World* gCurrent = nullptr;
constexpr int kFixed = 0, kUpdate = 1, kLate = 2, kGUI = 3;
// Indexed by the slot constants above, so the order here must match them and the order of mLists.
constexpr uint8_t kSlotBits[4] = {EvFixedUpdate, EvUpdate, EvLateUpdate, EvOnGUI};

// The component as a Behaviour, or null. Whether a class is one is cast out once per class and kept in a small
// direct-mapped table, so the lifecycle walks cost no cast on classes with many bases.
Behaviour* BehaviourOf(Component* c) {
    struct Slot {
        const std::type_info* type = nullptr;
        bool behaviour = false;
    };
    // One table per thread, so lookups need no lock.
    thread_local std::array<Slot, 64> slots;
    const std::type_info* type = &typeid(*c);
    Slot& s = slots[(reinterpret_cast<std::uintptr_t>(type) >> 4) % slots.size()];
    // Two classes that map to the same slot evict each other. That costs a repeated cast, not a
    // wrong answer, because the stored type is compared first.
    if (s.type != type) s = {type, dynamic_cast<Behaviour*>(c) != nullptr};
    // Component is a non-virtual base of Behaviour, so the downcast of a real one is static.
    return s.behaviour ? static_cast<Behaviour*>(c) : nullptr;
}
}  // namespace

World* World::Current() { return gCurrent; }

World::World(WorldOptions o) {
    static std::atomic<unsigned long long> serials{1};
    mSerial = serials++;
    // Thrown before any shared state is reset, so a failed second construction leaves the running
    // world's input alone. It still uses up a serial.
    if (gCurrent) throw std::logic_error("a world is already running");
    Debug::SetMainThread();
    Input::Reset();
    if (o.clock) {
        mClock = std::move(o.clock);
    } else {
        mClock = std::make_unique<SteadyClock>();
    }
    // Stays null for any other clock; RunFrames and RunUntil test it to decide whether they can
    // advance time.
    mManual = dynamic_cast<ManualClock*>(mClock.get());
    mStartNow = mLastNow = mClock->Now();

    namespace fs = std::filesystem;
    fs::path root = o.root.empty() ? fs::temp_directory_path() / "tarvik-hub" : o.root;
    auto pick = [&root](const fs::path& given, const char* sub) { return given.empty() ? root / sub : given; };
    mApp.persistentDataPath = pick(o.persistentDataPath, "PersistentData").string();
    mApp.dataPath = pick(o.dataPath, "Data").string();
    mApp.temporaryCachePath = pick(o.temporaryCachePath, "Cache").string();
    mApp.streamingAssetsPath = (fs::path(mApp.dataPath) / "StreamingAssets").string();
    // A folder that cannot be created is logged and construction goes on. The data path is not
    // created here.
    for (const auto& p : {mApp.persistentDataPath, mApp.temporaryCachePath}) {
        std::error_code ec;
        fs::create_directories(p, ec);
        if (ec) Debug::LogError("cannot create folder " + p + ": " + ec.message());
    }
    mApp.platform = o.platform;
    mApp.isEditor = o.isEditor;
    mApp.isDevelopmentBuild = o.isDevelopmentBuild;
    mApp.version = o.version;
    mScreen.width = o.screenWidth;
    mScreen.height = o.screenHeight;
    // A square screen counts as landscape.
    mScreen.orientation = o.screenWidth >= o.screenHeight ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;

    mDontDestroy = std::make_unique<SceneData>();
    // Ordinary scenes get handles counting up from 1, so -1 cannot collide with them.
    mDontDestroy->handle = -1;
    mDontDestroy->name = "DontDestroyOnLoad";
    // Set only after the steps above have succeeded: if one of them throws, no dead world stays
    // registered.
    gCurrent = this;
    mActiveScene = CreateScene("Untitled");
}

World::~World() {
    Shutdown();
    mRoutines.StopAll();
    gCurrent = nullptr;
}

// Refs are collected before any quit event is sent, because a handler may destroy objects and
// change the containers being walked. Once the flag is set, a later call, such as the
// destructor's, returns at once.
void World::Shutdown() {
    if (mShutDown) return;
    // Quit events go to every active behaviour, then everything is destroyed.
    std::vector<Ref<Behaviour>> live;
    for (auto& go : mObjects)
        if (go->activeInHierarchy())
            for (auto& c : go->mComponents)
                if (auto* b = BehaviourOf(c.get()); b && b->isActiveAndEnabled()) live.emplace_back(b);
    for (auto& r : live)
        if (Behaviour* b = r.get()) CallLogged([b] { b->OnApplicationQuit(); });
    CallLogged([this] { mApp.quitting.Invoke(); });
    mShutDown = true;
    // Scenes() returns a copy of the list, so UnloadScene can erase from mScenes during this loop.
    for (SceneData* s : Scenes()) UnloadScene(s);
    while (!mDontDestroy->roots.empty()) DestroyNow(mDontDestroy->roots.front());
    while (!mObjects.empty()) DestroyNow(mObjects.back().get());
    mRoutines.StopAll();
    mRoutines.RunRoutinePhase();  // sweeps the stopped routines
    Debug::DeliverQueued();
}

// ---- frame ---------------------------------------------------------------------------------------

void World::SyncSchedulerClocks() {
    mRoutines.SetClocks({mTime.time, mTime.realtimeSinceStartup, mTime.frameCount});
}

// The order of steps is the contract: starts come before fixed steps, so a newly enabled behaviour
// gets Start before its first FixedUpdate, and destroys come after rendering and end-of-frame
// work, so objects stay valid through those phases.
void World::Tick() {
    const double now = mClock->Now();
    double realDt = now - mLastNow;
    // A clock that steps backwards yields a zero-length frame, never negative time.
    if (realDt < 0) realDt = 0;
    mLastNow = now;
    mTime.unscaledDeltaTime = realDt;
    mTime.unscaledTime += realDt;
    mTime.realtimeSinceStartup = now - mStartNow;
    // Only scaled time is capped. With a maximum of 0.1 and a scale of 2, a real gap of 0.5 s
    // gives deltaTime 0.2 while unscaledDeltaTime stays 0.5.
    mTime.deltaTime = std::min(realDt, mTime.maximumDeltaTime) * mTime.timeScale;
    mTime.time += mTime.deltaTime;
    ++mTime.frameCount;
    SyncSchedulerClocks();

    Debug::DeliverQueued();
    Input::BeginFrame();
    RunHooks(FramePhase::Input);
    RunPendingStarts();
    RunFixedSteps();
    mMainQueue.Drain();
    RunHooks(FramePhase::Update);
    RunList(kUpdate, [](Behaviour* b) { b->Update(); });
    mRoutines.RunRoutinePhase();
    RunNextFrameWork();
    RunHooks(FramePhase::Tweens);
    RunList(kLate, [](Behaviour* b) { b->LateUpdate(); });
    RunHooks(FramePhase::Audio);
    RunHooks(FramePhase::Render);
    RunList(kGUI, [](Behaviour* b) { b->OnGUI(); });
    mRoutines.RunEndOfFrame();
    RunHooks(FramePhase::EndOfFrame);
    RunDeferredDestroys();
    RunHooks(FramePhase::SceneSwitch);
    // Holes are squeezed out here, after the frame's list walks, because compaction changes
    // indices.
    for (int i = 0; i < 4; ++i) Compact(mLists[i], i);
}

void World::RunFrames(int n, double dt) {
    if (!mManual) throw std::logic_error("RunFrames needs a manual clock");
    for (int i = 0; i < n; ++i) {
        mManual->Advance(dt);
        Tick();
    }
}

// The predicate gets one last check after the final frame, so a condition met by that frame still
// counts. Without a manual clock, dt is ignored and real time passes.
bool World::RunUntil(const std::function<bool()>& pred, int maxFrames, double dt) {
    for (int i = 0; i < maxFrames; ++i) {
        if (pred()) return true;
        if (mManual) mManual->Advance(dt);
        Tick();
    }
    return pred();
}

void World::RunPendingStarts() {
    // Starts added while starting (AddComponent in Start) run in the same pass.
    for (size_t i = 0; i < mPendingStart.size(); ++i) {
        // A copy, not a reference: Start may append to the queue and reallocate it.
        Ref<Behaviour> r = mPendingStart[i];
        Behaviour* b = r.get();
        if (!b) continue;
        // Cleared even when the behaviour is disabled, so that enabling it later can queue it
        // again.
        b->mStartPending = false;
        if (!b->mEnabledState || b->mStarted) continue;
        // Set before the call, so a behaviour that disables and re-enables itself inside Start is
        // not queued for a second Start.
        b->mStarted = true;
        CallLogged([b] { b->Start(); });
        // Start may have destroyed or disabled the behaviour, so both are checked again.
        if ((b = r.get()) && b->mEnabledState) AddToLists(b);
    }
    mPendingStart.clear();
}

void World::RunFixedSteps() {
    if (mTime.fixedDeltaTime <= 0) return;
    // Catches up in whole steps and carries the rest over. With a step of 0.02, fixedTime 0 and
    // time 0.05, it runs at 0.02 and 0.04 and leaves 0.01 for later frames. The small tolerance
    // keeps rounding error from delaying a step that is exactly due.
    while (mTime.fixedTime + mTime.fixedDeltaTime <= mTime.time + 1e-9) {
        mTime.fixedTime += mTime.fixedDeltaTime;
        mTime.inFixedStep = true;
        RunList(kFixed, [](Behaviour* b) { b->FixedUpdate(); });
        RunHooks(FramePhase::FixedStep);
        mTime.inFixedStep = false;
        mRoutines.RunFixedUpdate();
    }
}

void World::RunNextFrameWork() {
    mNextFrameRunning.clear();
    // Swapping first means work posted by these callbacks lands in the emptied mNextFrame and
    // waits for the next routine step, so a callback that reposts itself cannot loop forever.
    mNextFrameRunning.swap(mNextFrame);
    for (auto& fn : mNextFrameRunning) CallLogged(fn);
    mNextFrameRunning.clear();

    // Pollers added meanwhile are appended and start with the next frame.
    bool anyDone = false;
    for (size_t i = 0; i < mPollers.size(); ++i) {
        if (mPollers[i].frame >= mTime.frameCount) continue;
        // Keeps the callable alive if it adds a poller and the vector reallocates under it.
        std::shared_ptr<std::function<bool()>> poll = mPollers[i].poll;
        // A poller that throws leaves this true and is dropped rather than failing again every
        // frame.
        bool done = true;
        CallLogged([&] { done = (*poll)(); });
        if (done) {
            mPollers[i].poll.reset();
            anyDone = true;
        }
    }
    if (anyDone) std::erase_if(mPollers, [](const Poller& p) { return !p.poll; });
}

void World::PostNextFrame(std::function<void()> fn) { mNextFrame.push_back(std::move(fn)); }
void World::AddFramePoller(std::function<bool()> poll) {
    // The frame stamp makes RunNextFrameWork skip this poller until the frame count has moved past
    // it.
    mPollers.push_back({mTime.frameCount, std::make_shared<std::function<bool()>>(std::move(poll))});
}

void World::RunDeferredDestroys() {
    if (!mDelayedDestroy.empty()) {
        for (auto it = mDelayedDestroy.begin(); it != mDelayedDestroy.end();) {
            // Due times are in scaled game time, so a time scale of zero holds delayed destroys
            // back. Targets that are due join the queue handled below in this same pass.
            if (mTime.time >= it->due) {
                mPendingDestroy.push_back(it->target);
                it = mDelayedDestroy.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Destroys requested by OnDestroy handlers run in the same pass.
    for (size_t i = 0; i < mPendingDestroy.size(); ++i)
        if (Object* o = mPendingDestroy[i].get()) DestroyNow(o);
    mPendingDestroy.clear();
}

int World::AddHook(FramePhase phase, std::function<void()> fn) {
    int id = mNextHookId++;
    mHooks[static_cast<int>(phase)].push_back({id, std::make_shared<std::function<void()>>(std::move(fn))});
    return id;
}

// Only marks the entry, since RunHooks may be walking the list; the entry is erased by a later run
// of its phase.
void World::RemoveHook(int id) {
    for (auto& list : mHooks)
        for (auto& h : list)
            if (h.id == id) h.removed = true;
}

void World::RunHooks(FramePhase phase) {
    auto& list = mHooks[static_cast<int>(phase)];
    // Fixing the count makes hooks added during this run wait for the phase's next run.
    const size_t n = list.size();
    bool holes = false;
    for (size_t i = 0; i < n; ++i) {
        if (list[i].removed) { holes = true; continue; }
        std::shared_ptr<std::function<void()>> fn = list[i].fn;  // the hook may remove itself
        CallLogged(*fn);
    }
    if (holes) std::erase_if(list, [](const Hook& h) { return h.removed; });
}

// ---- behaviour lists -----------------------------------------------------------------------------

template <class Fn>
void World::RunList(int slot, Fn&& call) {
    BehaviourList& list = mLists[slot];
    // While this is above zero, Compact leaves the list alone, so the indices in use stay valid.
    ++list.iterating;
    const size_t n = list.items.size();  // behaviours added now run from the next frame
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = list.items[i];
        // Null marks a behaviour removed from the list, possibly by a handler earlier in this same
        // walk.
        if (!b) continue;
        try {
            call(b);
        } catch (const std::exception& e) {
            Debug::LogException(e);
        } catch (...) {
            Debug::LogException(std::current_exception());
        }
    }
    --list.iterating;
}

// Adds the behaviour to each list its event mask asks for. An index of -1 means not listed, so
// repeated calls add no duplicates.
void World::AddToLists(Behaviour* b) {
    for (int i = 0; i < 4; ++i) {
        if (!(b->mEventMask & kSlotBits[i]) || b->mListIndex[i] >= 0) continue;
        b->mListIndex[i] = static_cast<int>(mLists[i].items.size());
        mLists[i].items.push_back(b);
    }
}

void World::RemoveFromLists(Behaviour* b) {
    for (int i = 0; i < 4; ++i) {
        int idx = b->mListIndex[i];
        if (idx < 0) continue;
        // Nulling the entry instead of erasing it keeps the stored indices of later behaviours
        // correct, even in the middle of a walk.
        mLists[i].items[static_cast<size_t>(idx)] = nullptr;
        ++mLists[i].holes;
        b->mListIndex[i] = -1;
    }
}

// Closes the holes and keeps the order: [A, null, B] becomes [A, B], and B's stored index drops
// from 2 to 1.
void World::Compact(BehaviourList& list, int slot) {
    if (list.holes == 0 || list.iterating) return;
    size_t w = 0;
    for (size_t r = 0; r < list.items.size(); ++r) {
        Behaviour* b = list.items[r];
        if (!b) continue;
        b->mListIndex[slot] = static_cast<int>(w);
        list.items[w++] = b;
    }
    list.items.resize(w);
    list.holes = 0;
}

size_t World::UpdateListSize() const { return mLists[kUpdate].items.size() - mLists[kUpdate].holes; }

void World::ForgetBehaviour(Behaviour* b) { RemoveFromLists(b); }

// ---- lifecycle -----------------------------------------------------------------------------------

GameObject* World::NewGameObject(std::string name, Transform* parent) {
    auto go = std::unique_ptr<GameObject>(new GameObject(std::move(name)));
    GameObject* raw = go.get();
    auto t = std::make_unique<Transform>();
    t->mGameObject = raw;
    raw->mTransform = t.get();
    raw->mComponents.push_back(std::move(t));
    // Invariant: an object's mWorldIndex is its position in mObjects. FreeTree relies on it to
    // remove objects without a search.
    raw->mWorldIndex = mObjects.size();
    mObjects.push_back(std::move(go));
    // A null or destroyed parent makes the object a root of the active scene.
    if (parent && IsAlive(parent)) {
        raw->mScene = parent->gameObject()->mScene;
        raw->mTransform->mParent = parent;
        parent->mChildren.push_back(raw->mTransform);
    } else {
        AttachRoot(raw, mActiveScene);
    }
    ActivateTree(raw);
    return raw;
}

// The scene may be null, as the active scene is once the last one is unloaded; the object then
// belongs to no root list.
void World::AttachRoot(GameObject* go, SceneData* s) {
    go->mScene = s;
    if (s) s->roots.push_back(go);
}

// Only parentless objects appear in a root list. This reads mScene, so it must run before the
// scene is changed.
void World::DetachRoot(GameObject* go) {
    if (go->mScene && !go->mTransform->mParent) std::erase(go->mScene->roots, go);
}

// Does nothing if the object is switched off, already active, being destroyed, or below an
// inactive parent.
void World::ActivateTree(GameObject* go) {
    if (!go->mActiveSelf || go->mActiveInHierarchy || go->mDestroying) return;
    Transform* p = go->mTransform->mParent;
    if (p && !p->gameObject()->mActiveInHierarchy) return;
    // Must be set before the loop, because WakeComponent enables behaviours only on an active
    // object.
    go->mActiveInHierarchy = true;
    // Activity is re-checked per component and per child: an Awake may deactivate the object.
    for (size_t i = 0; i < go->mComponents.size() && go->mActiveInHierarchy; ++i) WakeComponent(go->mComponents[i].get());
    if (!go->mActiveInHierarchy) return;
    RefSpan<GameObject> children(mChildWalk);
    TakeChildRefs(children, go);
    for (size_t i = 0; i < children.size(); ++i) {
        if (!go->mActiveInHierarchy) break;
        // An earlier handler may have destroyed or re-parented this child, so it is activated only
        // if it still belongs here.
        if (GameObject* child = children[i]; child && child->mTransform->mParent == go->mTransform) ActivateTree(child);
    }
}

void World::WakeComponent(Component* c) {
    auto* b = BehaviourOf(c);
    if (!b || b->IsDestroyed()) return;
    GameObject* go = b->mGameObject;
    Ref<Behaviour> r(b);
    if (!b->mAwoken) {
        // Set before the call, so a nested wake from inside Awake cannot run it twice.
        b->mAwoken = true;
        CallLogged([b] { b->Awake(); });
        if (!r) return;
    }
    // Read after Awake, which may have deactivated the object, cleared the enabled flag or already
    // enabled the behaviour.
    if (go->mActiveInHierarchy && b->mEnabled && !b->mEnabledState) EnableBehaviour(b);
}

void World::EnableBehaviour(Behaviour* b) {
    if (b->mEnabledState) return;
    b->mEnabledState = true;
    Ref<Behaviour> r(b);
    CallLogged([b] { b->OnEnable(); });
    if (!r || !b->mEnabledState) return;
    // A behaviour that has started before rejoins the lists at once; otherwise it is queued for
    // Start, and mStartPending keeps it from being queued twice.
    if (b->mStarted) {
        AddToLists(b);
    } else if (!b->mStartPending) {
        b->mStartPending = true;
        mPendingStart.push_back(r);
    }
}

// The state flag and the lists are updated before OnDisable, so no further frame events reach the
// behaviour. A pending Start entry stays queued and is skipped by RunPendingStarts.
void World::DisableBehaviour(Behaviour* b) {
    if (!b->mEnabledState) return;
    b->mEnabledState = false;
    RemoveFromLists(b);
    CallLogged([b] { b->OnDisable(); });
}

void World::DeactivateTree(GameObject* go) {
    if (!go->mActiveInHierarchy) return;
    go->mActiveInHierarchy = false;
    {
        // The inner scope releases the component refs before the walk descends into the children.
        RefSpan<Component> components(mComponentWalk);
        TakeComponentRefs(components, go);
        for (size_t i = 0; i < components.size(); ++i)
            if (Component* c = components[i])
                if (auto* b = BehaviourOf(c)) RetireBehaviour(b, false);
    }
    // Each span is filled before any recursion, so nested spans stack above it and are popped
    // first. Adding to an outer span while an inner one is open would break this.
    RefSpan<GameObject> children(mChildWalk);
    TakeChildRefs(children, go);
    for (size_t i = 0; i < children.size(); ++i)
        if (GameObject* child = children[i]) DeactivateTree(child);
}

void World::TakeComponentRefs(RefSpan<Component>& out, const GameObject* go) {
    for (auto& c : go->mComponents) out.Add(c.get());
}

void World::TakeChildRefs(RefSpan<GameObject>& out, const GameObject* go) {
    for (Transform* c : go->mTransform->mChildren) out.Add(c->gameObject());
}

bool World::RetireBehaviour(Behaviour* b, bool destroying) {
    Ref<Behaviour> r(b);
    DisableBehaviour(b);
    if (!r) return false;
    b->OnDeactivatedInHierarchy();
    if (destroying && r && b->mAwoken) {
        // Cleared first, so OnDestroy is sent at most once per Awake even if destruction is
        // requested again from inside the handler.
        b->mAwoken = false;
        CallLogged([b] { b->OnDestroy(); });
    }
    return static_cast<bool>(r);
}

void World::DestroyLater(Object* obj, float delay) {
    if (!IsAlive(obj)) return;
    if (delay > 0) {
        mDelayedDestroy.push_back({Ref<Object>(obj), mTime.time + delay});
    } else {
        mPendingDestroy.emplace_back(obj);
    }
}

void World::DestroyNow(Object* obj) {
    if (!IsAlive(obj)) return;
    if (auto* go = dynamic_cast<GameObject*>(obj)) {
        DestroyGameObject(go);
    } else if (auto* c = dynamic_cast<Component*>(obj)) {
        DestroyComponent(c);
    } else {
        obj->DestroyObject();
    }
}

// Sends the events for a whole tree, parents before children, without freeing anything. The
// mDestroying flag also stops the tree from being reactivated or destroyed a second time by its
// own handlers.
void World::CallDestroyEvents(GameObject* go) {
    go->mDestroying = true;
    {
        RefSpan<Component> components(mComponentWalk);
        TakeComponentRefs(components, go);
        for (size_t i = 0; i < components.size(); ++i)
            if (Component* c = components[i])
                if (auto* b = BehaviourOf(c)) RetireBehaviour(b, true);
    }
    go->mActiveInHierarchy = false;
    RefSpan<GameObject> children(mChildWalk);
    TakeChildRefs(children, go);
    for (size_t i = 0; i < children.size(); ++i)
        if (GameObject* child = children[i]; child && !child->mDestroying) CallDestroyEvents(child);
}

void World::DestroyGameObject(GameObject* go) {
    if (go->mDestroying) return;
    Ref<GameObject> r(go);
    CallDestroyEvents(go);
    if (!r) return;
    // Detach from the parent or the scene, then free bottom-up.
    if (Transform* p = go->mTransform->mParent) {
        // Only the top object is unlinked from outside; everything below it is freed with the
        // tree.
        p->RemoveChild(go->mTransform);
        go->mTransform->mParent = nullptr;
    } else if (go->mScene) {
        std::erase(go->mScene->roots, go);
    }
    FreeTree(go);
}

void World::FreeTree(GameObject* go) {
    // A copy, since freeing an object must not disturb the list being walked.
    std::vector<Transform*> children = go->mTransform->mChildren;
    for (Transform* c : children) FreeTree(c->gameObject());
    for (auto& c : go->mComponents) {
        if (auto* b = BehaviourOf(c.get())) RemoveFromLists(b);
        c->MarkDestroyed();
    }
    go->MarkDestroyed();
    size_t idx = go->mWorldIndex;
    std::unique_ptr<GameObject> owned = std::move(mObjects[idx]);
    if (idx + 1 != mObjects.size()) {
        // Fills the gap with the last object to avoid shifting the rest: removing index 1 of 4
        // moves the object at 3 into 1 and updates its stored index. Ownership is held in a local,
        // so the freed object is still usable until the reset.
        mObjects[idx] = std::move(mObjects.back());
        mObjects[idx]->mWorldIndex = idx;
    }
    mObjects.pop_back();
    go->mTransform->mChildren.clear();
    owned.reset();
}

void World::DestroyComponent(Component* c) {
    GameObject* go = c->mGameObject;
    if (dynamic_cast<Transform*>(c) == go->mTransform) {
        Debug::LogError("Can't destroy Transform component of '" + go->name() +
                        "'. If you want to destroy the game object, please call 'Destroy' on the game object instead.");
        return;
    }
    if (auto* b = BehaviourOf(c)) {
        // False means the behaviour was already freed by one of its own handlers, so c must not be
        // touched.
        if (!RetireBehaviour(b, true)) return;
        RemoveFromLists(b);
    }
    // Searched only now, because handlers may have added or removed components.
    auto it = std::find_if(go->mComponents.begin(), go->mComponents.end(), [c](const auto& p) { return p.get() == c; });
    if (it == go->mComponents.end()) return;
    std::unique_ptr<Component> owned = std::move(*it);
    go->mComponents.erase(it);
    owned->MarkDestroyed();
}

// ---- scenes --------------------------------------------------------------------------------------

SceneData* World::CreateScene(const std::string& name, int buildIndex, const std::string& path) {
    auto s = std::make_unique<SceneData>();
    s->handle = mNextSceneHandle++;
    s->name = name;
    s->buildIndex = buildIndex;
    s->path = path;
    SceneData* raw = s.get();
    mScenes.push_back(std::move(s));
    return raw;
}

void World::SetActiveScene(SceneData* s) {
    // Null and the persistent scene are ignored, so new root objects never land in the persistent
    // scene by default.
    if (s && s != mDontDestroy.get()) mActiveScene = s;
}

std::vector<SceneData*> World::Scenes() const {
    std::vector<SceneData*> out;
    for (auto& s : mScenes) out.push_back(s.get());
    return out;
}

void World::UnloadScene(SceneData* s) {
    if (!s || s == mDontDestroy.get()) return;
    // Refs are taken because destroying one root may destroy others and edits the root list.
    std::vector<Ref<GameObject>> roots;
    for (GameObject* go : s->roots) roots.emplace_back(go);
    for (auto& r : roots)
        if (GameObject* go = r.get()) DestroyNow(go);
    // Objects created under this scene by OnDestroy handlers go too.
    while (!s->roots.empty()) DestroyNow(s->roots.front());
    s->isLoaded = false;
    auto it = std::find_if(mScenes.begin(), mScenes.end(), [s](const auto& p) { return p.get() == s; });
    // Holds the scene until the function returns, after the active scene has been replaced.
    std::unique_ptr<SceneData> owned;
    if (it != mScenes.end()) {
        owned = std::move(*it);
        mScenes.erase(it);
    }
    if (mActiveScene == s) mActiveScene = mScenes.empty() ? nullptr : mScenes.front().get();
}

void World::MoveGameObjectToScene(GameObject* go, SceneData* s) {
    if (!IsAlive(go) || !s) return;
    if (go->mTransform->mParent) {
        Debug::LogError("MoveGameObjectToScene: only root objects can be moved");
        return;
    }
    // Detach comes first, while mScene still names the old scene; AttachRoot overwrites it.
    DetachRoot(go);
    AttachRoot(go, s);
    // Every descendant stores its own scene pointer, so the whole tree is updated, with an
    // explicit stack instead of recursion.
    std::vector<GameObject*> stack{go};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->mScene = s;
        for (Transform* c : g->mTransform->mChildren) stack.push_back(c->gameObject());
    }
}

// Only roots can change scene, so calling this on a child moves the entire tree it belongs to.
void World::DontDestroyOnLoad(GameObject* go) {
    if (!IsAlive(go)) return;
    Transform* root = go->mTransform;
    while (root->mParent) root = root->mParent;
    MoveGameObjectToScene(root->gameObject(), mDontDestroy.get());
}

}  // namespace Engine
