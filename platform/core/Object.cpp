/*
 * Gives each object an id and a shared life token, and ends objects. Ending one clears the token's
 * pointer, which makes handles read as null, and raises a global epoch that tells holders of many
 * handles to recheck. The static destroy calls pass live objects to the current world, or end them
 * directly when there is none.
 */
#include "platform/core/Object.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>

#include "platform/core/World.h"

namespace Engine {
namespace {
std::atomic<int> gNextInstanceId{1};
}

Object::Object() : Object(std::string()) {}

Object::Object(std::string name)
    : mInstanceId(gNextInstanceId.fetch_add(1, std::memory_order_relaxed)),
      mName(std::move(name)),
      mLife(std::make_shared<ObjectLife>()) {
    mLife->object = this;
}

namespace {
std::atomic<uint64_t> gDestroyEpoch{0};
}

uint64_t Object::DestroyEpoch() { return gDestroyEpoch.load(std::memory_order_relaxed); }

// Handles can keep the token alive after the object is gone, so its pointer must be cleared here
// even if MarkDestroyed never ran.
Object::~Object() {
    mDestroyed = true;
    mLife->object = nullptr;
    gDestroyEpoch.fetch_add(1, std::memory_order_relaxed);
}

std::string DemangleShort(const std::type_info& t) {
    int status = 0;
    char* d = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string full = (status == 0 && d) ? d : t.name();
    // The demangler allocates with malloc, so free must release the buffer; on failure it is null,
    // which free accepts.
    std::free(d);
    auto pos = full.rfind("::");
    return pos == std::string::npos ? full : full.substr(pos + 2);
}

std::string Object::TypeName() const { return DemangleShort(typeid(*this)); }

std::string Object::ToString() const { return name() + " (" + TypeName() + ")"; }

void Object::MarkDestroyed() {
    mDestroyed = true;
    mLife->object = nullptr;
    gDestroyEpoch.fetch_add(1, std::memory_order_relaxed);
}

void Object::DestroyObject() { MarkDestroyed(); }

void Object::Destroy(Object* obj, float delay) {
    if (!IsAlive(obj)) return;
    if (World* w = World::Current()) w->DestroyLater(obj, delay);
    else obj->DestroyObject();
}

void Object::DestroyImmediate(Object* obj) {
    if (!IsAlive(obj)) return;
    if (World* w = World::Current()) w->DestroyNow(obj);
    else obj->DestroyObject();
}

void Object::DontDestroyOnLoad(Object* obj) {
    World* w = World::Current();
    if (!w || !IsAlive(obj)) return;
    if (auto* go = dynamic_cast<GameObject*>(obj)) w->DontDestroyOnLoad(go);
    else if (auto* c = dynamic_cast<Component*>(obj)) w->DontDestroyOnLoad(c->gameObject());
}

}  // namespace Engine
