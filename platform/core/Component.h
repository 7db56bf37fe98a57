#pragma once
// Component, Behaviour (enabled flag + lifecycle) and MonoBehaviour (routines).
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace Engine {

class GameObject;
class Transform;
class World;

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject* gameObject() const { return mGameObject; }
    Transform* transform() const;
    const std::string& name() const override;
    void SetName(std::string name) override;
    const std::string& tag() const;
    bool CompareTag(const std::string& t) const { return tag() == t; }

    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInParent(bool includeInactive = false) const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

protected:
    void DestroyObject() override;

private:
    friend class GameObject;
    friend class World;
    friend class Behaviour;
    friend class MonoBehaviour;
    GameObject* mGameObject = nullptr;
};

// Which lifecycle events a behaviour class implements; the frame calls only those.
enum BehaviourEvent : uint8_t {
    EvFixedUpdate = 1 << 0,
    EvUpdate = 1 << 1,
    EvLateUpdate = 1 << 2,
    EvOnGUI = 1 << 3,
    EvAll = 0x0F,
};

class Behaviour : public Component {
public:
    Behaviour() = default;
    ~Behaviour() override;

    bool enabled() const { return mEnabled; }
    void SetEnabled(bool value);
    // Enabled and its object active in the hierarchy (OnEnable has run).
    bool isActiveAndEnabled() const { return mEnabledState; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnGUI() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool) {}
    virtual void OnApplicationPause(bool) {}
    virtual void OnApplicationQuit() {}

    // Set by AddComponent<T> from the events T overrides (EvAll when unknown).
    void SetEventMask(uint8_t mask) { mEventMask = mask; }
    uint8_t EventMask() const { return mEventMask; }

protected:
    // Routines of MonoBehaviour stop when the object is deactivated or destroyed.
    virtual void OnDeactivatedInHierarchy() {}

private:
    friend class World;
    friend class GameObject;
    bool mEnabled = true;
    bool mAwoken = false;
    bool mEnabledState = false;
    bool mStarted = false;
    bool mStartPending = false;
    uint8_t mEventMask = EvAll;
    int mListIndex[4] = {-1, -1, -1, -1};
};

class MonoBehaviour : public Behaviour {
public:
    MonoBehaviour() = default;
    ~MonoBehaviour() override;

    // Runs the routine at once up to its first wait. On an inactive object: error, empty handle.
    Coroutine StartCoroutine(Routine routine);
    void StopCoroutine(const Coroutine& routine);
    void StopAllCoroutines();
    size_t RunningRoutineCount() const;
    // Calls the registered method `methodName` after `delay` scaled seconds, also when the object was deactivated
    // meanwhile; dropped when the component is destroyed.
    void Invoke(const std::string& methodName, float delay);
    // Drops every pending Invoke of this component, or those of `methodName`.
    void CancelInvoke();
    void CancelInvoke(const std::string& methodName);

protected:
    void OnDeactivatedInHierarchy() override { StopAllCoroutines(); }

private:
    struct PendingInvoke {
        std::string method;
        bool done = false;
    };
    std::vector<std::shared_ptr<RoutineState>> mRoutines;
    std::vector<std::shared_ptr<PendingInvoke>> mInvokes;
};

// The lifecycle events T overrides, found from the type of &T::Event.
template <class T>
constexpr uint8_t EventMaskOf() {
    if constexpr (!std::is_base_of_v<Behaviour, T>) {
        return 0;
    } else {
        uint8_t m = 0;
        if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), decltype(&Behaviour::FixedUpdate)>) m |= EvFixedUpdate;
        if constexpr (!std::is_same_v<decltype(&T::Update), decltype(&Behaviour::Update)>) m |= EvUpdate;
        if constexpr (!std::is_same_v<decltype(&T::LateUpdate), decltype(&Behaviour::LateUpdate)>) m |= EvLateUpdate;
        if constexpr (!std::is_same_v<decltype(&T::OnGUI), decltype(&Behaviour::OnGUI)>) m |= EvOnGUI;
        return m;
    }
}

}  // namespace Engine
