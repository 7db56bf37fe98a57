#pragma once
// Base of every engine object, and Ref<T>: a weak handle that reads as null once its target is destroyed.
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

namespace Engine {

class Object;

// Shared between an object and every handle to it; cleared when the object dies.
struct ObjectLife {
    Object* object = nullptr;
};

class Object {
public:
    Object();
    explicit Object(std::string name);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int GetInstanceID() const { return mInstanceId; }
    virtual const std::string& name() const { return mName; }
    virtual void SetName(std::string name) { mName = std::move(name); }
    // True once destroyed (deferred destroys count from the end of their frame).
    bool IsDestroyed() const { return mDestroyed; }
    // Short type name of the most-derived class (demangled, without namespaces).
    virtual std::string TypeName() const;
    // "name (Type)"
    std::string ToString() const;

    const std::shared_ptr<ObjectLife>& Life() const { return mLife; }

    // Destroys at the end of the current frame (or after `delay` scaled seconds).
    static void Destroy(Object* obj, float delay = 0.f);
    static void DestroyImmediate(Object* obj);
    static void DontDestroyOnLoad(Object* obj);
    // Counts objects ended so far (any thread): a holder of many refs that saw the same count needs no recheck.
    static uint64_t DestroyEpoch();

protected:
    // Ends an object that is not a scene object (assets and the like): marks it destroyed.
    virtual void DestroyObject();
    void MarkDestroyed();
    friend class World;
    friend class GameObject;

private:
    int mInstanceId;
    bool mDestroyed = false;
    std::string mName;
    std::shared_ptr<ObjectLife> mLife;
};

// True when `o` is a live object.
inline bool IsAlive(const Object* o) { return o != nullptr && !o->IsDestroyed(); }

std::string DemangleShort(const std::type_info& t);

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* obj) : mPtr(obj) {
        if (obj) mLife = static_cast<const Object*>(obj)->Life();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : mLife(o.LifeToken()), mPtr(o.get()) {}

    T* get() const { return (mLife && mLife->object && !mLife->object->IsDestroyed()) ? mPtr : nullptr; }
    // The pointer even after a deferred Destroy was requested, null once the object is gone.
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { mLife.reset(); mPtr = nullptr; }

    // Identity comparisons (a destroyed target still compares by identity, as keys do).
    bool operator==(const Ref& o) const { return mPtr == o.mPtr; }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator<(const Ref& o) const { return mPtr < o.mPtr; }
    T* Raw() const { return mPtr; }  // identity only: never dereference
    const std::shared_ptr<ObjectLife>& LifeToken() const { return mLife; }

private:
    std::shared_ptr<ObjectLife> mLife;
    T* mPtr = nullptr;
};

template <class T, class U>
Ref<T> RefCast(const Ref<U>& r) {
    return Ref<T>(dynamic_cast<T*>(r.get()));
}

}  // namespace Engine

template <class T>
struct std::hash<Engine::Ref<T>> {
    size_t operator()(const Engine::Ref<T>& r) const noexcept { return std::hash<const void*>()(r.Raw()); }
};
