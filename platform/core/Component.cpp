/*
 * Implements components as thin fronts for their GameObject and the current World. Name, tag and
 * transform are read through the owning object, with fallbacks while there is none. Enabling,
 * coroutines and delayed calls go to the World, while the component keeps shared handles so that
 * it can stop or cancel its own. Without a current World, coroutines and delayed calls are not
 * started, and a change of the enabled flag is only stored.
 */
#include "platform/core/Component.h"

#include "platform/core/Debug.h"
#include "platform/core/FieldInfo.h"
#include "platform/core/TypeInfo.h"
#include "platform/core/World.h"

namespace Engine {

Component::~Component() = default;

Transform* Component::transform() const { return mGameObject ? mGameObject->transform() : nullptr; }

const std::string& Component::name() const {
    static const std::string empty;
    return mGameObject ? mGameObject->name() : empty;
}

void Component::SetName(std::string name) {
    if (mGameObject) mGameObject->SetName(std::move(name));
}

const std::string& Component::tag() const {
    static const std::string untagged = "Untagged";
    return mGameObject ? mGameObject->tag() : untagged;
}

void Component::DestroyObject() {
    if (World* w = World::Current()) w->DestroyNow(this);
    else MarkDestroyed();
}

Behaviour::~Behaviour() {
    if (World* w = World::Current()) w->ForgetBehaviour(this);
}

// The flag is stored even when nothing else happens, so an object that is inactive now keeps the
// choice. The World is told only for a live component on an active object; setting the same value
// again does nothing.
void Behaviour::SetEnabled(bool value) {
    if (mEnabled == value) return;
    mEnabled = value;
    World* w = World::Current();
    if (!w || !mGameObject || !mGameObject->activeInHierarchy() || IsDestroyed()) return;
    if (value) w->EnableBehaviour(this);
    else w->DisableBehaviour(this);
}

MonoBehaviour::~MonoBehaviour() { StopAllCoroutines(); }

Coroutine MonoBehaviour::StartCoroutine(Routine routine) {
    World* w = World::Current();
    if (!w) return {};
    if (!mGameObject || !mGameObject->activeInHierarchy() || IsDestroyed()) {
        Debug::LogError("Coroutine couldn't be started because the the game object '" + name() + "' is inactive!");
        return {};
    }
    // Finished routines are dropped here, so repeated starts do not grow the list.
    std::erase_if(mRoutines, [](const auto& s) { return s->Finished(); });
    auto state = w->Routines().Start(std::move(routine), this);
    if (!state->Finished()) mRoutines.push_back(state);
    return Coroutine(std::move(state));
}

void MonoBehaviour::StopCoroutine(const Coroutine& routine) {
    if (!routine.IsValid()) return;
    if (World* w = World::Current()) w->Routines().Stop(routine.State());
}

void MonoBehaviour::StopAllCoroutines() {
    World* w = World::Current();
    if (w)
        for (auto& s : mRoutines) w->Routines().Stop(s);
    mRoutines.clear();
}

size_t MonoBehaviour::RunningRoutineCount() const {
    size_t n = 0;
    for (const auto& s : mRoutines) n += !s->Finished();
    return n;
}

void MonoBehaviour::Invoke(const std::string& methodName, float delay) {
    World* w = World::Current();
    if (!w) return;
    const TypeInfo* type = TypeInfo::Find(typeid(*this));
    const MethodInfo* method = type ? type->FindMethod(methodName) : nullptr;
    if (!method) {
        Debug::LogError("Trying to Invoke method: " + TypeName() + "." + methodName + " couldn't be called.");
        return;
    }
    // At time 10 with delay 0.5 the call is due at 10.5: a poll at 10.4 returns false and waits,
    // the first at 10.5 or later makes the call.
    const double due = w->time().time + delay;
    std::erase_if(mInvokes, [](const auto& p) { return p->done; });
    auto pending = std::make_shared<PendingInvoke>();
    pending->method = methodName;
    mInvokes.push_back(pending);
    Ref<MonoBehaviour> self(this);
    w->AddFramePoller([self, method, due, pending] {
        if (pending->done) return true;
        MonoBehaviour* target = self.get();
        if (!target) return true;
        World* now = World::Current();
        if (now && now->time().time < due) return false;
        // Set before the call, so a method that invokes itself again gets a fresh entry and this
        // one is pruned.
        pending->done = true;
        method->Invoke(target, nullptr);
        return true;
    });
}

void MonoBehaviour::CancelInvoke() {
    // The poller holds its own reference to the entry, so clearing the list alone would not stop
    // it; the flag does.
    for (auto& p : mInvokes) p->done = true;
    mInvokes.clear();
}

void MonoBehaviour::CancelInvoke(const std::string& methodName) {
    for (auto& p : mInvokes)
        if (p->method == methodName) p->done = true;
    std::erase_if(mInvokes, [](const auto& p) { return p->done; });
}

}  // namespace Engine
