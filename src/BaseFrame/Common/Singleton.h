#pragma once
// Component base that publishes its instance when it wakes (the latest wins) and clears the slot when that
// instance is destroyed. Nothing creates an instance on demand.
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace Tarvik {

template <class T>
class Singleton : public Engine::MonoBehaviour {
public:
    static T* Get() { return sInstance.get(); }

    void Awake() override { sInstance = Engine::Ref<T>(static_cast<T*>(this)); }
    // A later instance may hold the slot already: only the published one clears it.
    void OnDestroy() override {
        if (sInstance.Raw() == static_cast<T*>(this)) sInstance.reset();
    }

protected:
    static inline Engine::Ref<T> sInstance;
};

}  // namespace Tarvik
