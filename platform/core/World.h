#pragma once
// The engine instance: owns scene objects, runs the frame, holds time, application and screen state.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Application.h"
#include "platform/core/Clock.h"
#include "platform/core/GameObject.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/core/Routine.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"

namespace Engine {

// Points in the frame where other layers plug in their work.
enum class FramePhase : int { Input, FixedStep, Update, Tweens, Render, EndOfFrame, SceneSwitch, Audio, Count };

struct WorldOptions {
    // Folders default to root/PersistentData, root/Data, root/Cache, root/Temp.
    std::filesystem::path root;
    std::filesystem::path persistentDataPath, dataPath, temporaryCachePath;
    std::unique_ptr<IClock> clock;  // default: a steady clock
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    bool isEditor = false;
    bool isDevelopmentBuild = false;
    std::string version = "1.0.0";
    int screenWidth = 1920, screenHeight = 1080;
};

class World {
public:
    explicit World(WorldOptions options);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The live world (one at a time), or null.
    static World* Current();
    // Unique per world for the process (addresses may be reused).
    unsigned long long Serial() const { return mSerial; }

    // One frame with the time step read from the clock.
    void Tick();
    // Manual clock only: advance by dt and tick, n times.
    void RunFrames(int n, double dt = 1.0 / 60.0);
    // Ticks until pred() holds (checked before each frame); false if maxFrames pass first.
    bool RunUntil(const std::function<bool()>& pred, int maxFrames, double dt = 1.0 / 60.0);
    // Quit events, then destroys every object. Called by the destructor when not done before.
    void Shutdown();

    ManualClock* manualClock() const { return mManual; }
    IClock& clock() const { return *mClock; }
    // Read live from the clock (not frozen at the frame start).
    double RealtimeSinceStartup() const { return mClock->Now() - mStartNow; }
    RoutineScheduler& Routines() { return mRoutines; }
    MainThreadQueue& MainQueue() { return mMainQueue; }
    // Thread-safe: runs fn on the main thread in the next frame's queue step.
    void Post(std::function<void()> fn) { mMainQueue.Post(std::move(fn)); }
    // Runs fn in the routine step of the next frame (main thread only).
    void PostNextFrame(std::function<void()> fn);
    // Calls poll() in every routine step from the next frame on until it returns true.
    void AddFramePoller(std::function<bool()> poll);

    int AddHook(FramePhase phase, std::function<void()> fn);
    void RemoveHook(int id);

    TimeState& time() { return mTime; }
    AppState& app() { return mApp; }
    ScreenState& screen() { return mScreen; }
    QualityState& quality() { return mQuality; }

    // Scenes. The world starts with one empty active scene named "Untitled".
    SceneData* CreateScene(const std::string& name, int buildIndex = -1, const std::string& path = "");
    SceneData* ActiveScene() const { return mActiveScene; }
    void SetActiveScene(SceneData* s);
    SceneData* DontDestroyScene() const { return mDontDestroy.get(); }
    std::vector<SceneData*> Scenes() const;  // loaded scenes, without the persistent one
    // Destroys every object of the scene at once (OnDisable, OnDestroy) and removes it.
    void UnloadScene(SceneData* s);
    void MoveGameObjectToScene(GameObject* go, SceneData* s);
    void DontDestroyOnLoad(GameObject* go);

    size_t ObjectCount() const { return mObjects.size(); }
    // Components of type T on objects active in the hierarchy (behaviours also enabled), in creation order.
    template <class T> std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        for (const auto& go : mObjects) {
            if (!go || go->IsDestroyed() || !go->activeInHierarchy()) continue;
            for (T* c : go->GetComponents<T>()) {
                if constexpr (std::is_base_of_v<Behaviour, T>) {
                    if (!c->isActiveAndEnabled()) continue;
                }
                out.push_back(c);
            }
        }
        return out;
    }
    size_t UpdateListSize() const;

    // Lifecycle plumbing used by GameObject, Component and Transform.
    GameObject* NewGameObject(std::string name, Transform* parent);
    void ActivateTree(GameObject* go);
    void DeactivateTree(GameObject* go);
    void WakeComponent(Component* c);
    void EnableBehaviour(Behaviour* b);
    void DisableBehaviour(Behaviour* b);
    void ForgetBehaviour(Behaviour* b);
    void DestroyNow(Object* obj);
    void DestroyLater(Object* obj, float delay);
    void AttachRoot(GameObject* go, SceneData* s);
    void DetachRoot(GameObject* go);

private:
    struct BehaviourList {
        std::vector<Behaviour*> items;
        size_t holes = 0;
        int iterating = 0;
    };
    // Shared so a call needs no copy of the callable (no per-frame allocation) and survives its own removal.
    struct Hook {
        int id;
        std::shared_ptr<std::function<void()>> fn;
        bool removed = false;
    };
    struct DelayedDestroy {
        Ref<Object> target;
        double due;
    };

    void AddToLists(Behaviour* b);
    void RemoveFromLists(Behaviour* b);
    void Compact(BehaviourList& list, int slot);
    template <class Fn> void RunList(int slot, Fn&& call);
    void RunHooks(FramePhase phase);
    void RunPendingStarts();
    void RunFixedSteps();
    void RunDeferredDestroys();
    void RunNextFrameWork();
    void DestroyGameObject(GameObject* go);
    void DestroyComponent(Component* c);
    void CallDestroyEvents(GameObject* go);
    // Disables b and stops its routines; when destroying, sends OnDestroy if it woke. False once b is gone.
    bool RetireBehaviour(Behaviour* b, bool destroying);
    // Refs taken for one tree walk, kept on a stack shared by nested walks: no allocation once it has grown.
    template <class T>
    class RefSpan {
    public:
        explicit RefSpan(std::vector<Ref<T>>& stack) : mStack(stack), mStart(stack.size()) {}
        ~RefSpan() { mStack.erase(mStack.begin() + static_cast<std::ptrdiff_t>(mStart), mStack.end()); }
        RefSpan(const RefSpan&) = delete;
        RefSpan& operator=(const RefSpan&) = delete;
        void Add(T* p) { mStack.emplace_back(p); }
        size_t size() const { return mStack.size() - mStart; }
        // Null once the object is gone.
        T* operator[](size_t i) const { return mStack[mStart + i].get(); }

    private:
        std::vector<Ref<T>>& mStack;
        size_t mStart;
    };
    void TakeComponentRefs(RefSpan<Component>& out, const GameObject* go);
    void TakeChildRefs(RefSpan<GameObject>& out, const GameObject* go);
    void FreeTree(GameObject* go);
    void SyncSchedulerClocks();

    std::unique_ptr<IClock> mClock;
    ManualClock* mManual = nullptr;
    double mStartNow = 0, mLastNow = 0;
    TimeState mTime;
    AppState mApp;
    ScreenState mScreen;
    QualityState mQuality;

    std::vector<std::unique_ptr<GameObject>> mObjects;
    std::vector<std::unique_ptr<SceneData>> mScenes;
    std::unique_ptr<SceneData> mDontDestroy;
    SceneData* mActiveScene = nullptr;
    int mNextSceneHandle = 1;

    BehaviourList mLists[4];
    std::vector<Ref<Behaviour>> mPendingStart;
    std::vector<Ref<Component>> mComponentWalk;
    std::vector<Ref<GameObject>> mChildWalk;
    std::vector<Ref<Object>> mPendingDestroy;
    std::vector<DelayedDestroy> mDelayedDestroy;
    std::vector<std::function<void()>> mNextFrame, mNextFrameRunning;
    struct Poller {
        long long frame;
        std::shared_ptr<std::function<bool()>> poll;  // null once done
    };
    std::vector<Poller> mPollers;
    std::vector<Hook> mHooks[static_cast<int>(FramePhase::Count)];
    int mNextHookId = 1;

    RoutineScheduler mRoutines;
    MainThreadQueue mMainQueue;
    bool mShutDown = false;
    unsigned long long mSerial;
};

// Calls fn, logging any exception at exception level (an event or step fails alone).
template <class Fn>
inline void CallLogged(Fn&& fn);

}  // namespace Engine

#include "platform/core/Debug.h"

namespace Engine {
template <class Fn>
inline void CallLogged(Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Debug::LogException(e);
    } catch (...) {
        Debug::LogException(std::current_exception());
    }
}
}  // namespace Engine
