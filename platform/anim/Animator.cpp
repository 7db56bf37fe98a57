/*
 * Runs a controller's state machine on one object. Each LateUpdate advances the state's elapsed
 * time, samples its clip, fires the clip's events, updates the state's behaviours and then takes
 * the first transition that holds. Enter and Exit bracket a state's life, and Bind fills the
 * parameter values and event lists, which are indexed like the controller's own lists. Events and
 * behaviour hooks can call back into the animator, so the current state is checked again after
 * them.
 */
#include "platform/anim/Animator.h"

#include <cmath>

#include "platform/anim/Animation.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace Engine {

void Animator::SetRuntimeAnimatorController(AnimatorController* c) {
    mController = c;
    // Bind sets this again only when there is a controller, so after a null one Awake still tries
    // to bind.
    mBound = false;
    Rebind();
}

Animator::Value* Animator::Param(const std::string& name, AnimatorParameterType type) {
    return const_cast<Value*>(static_cast<const Animator*>(this)->Param(name, type));
}

// A value sits at the same index as its parameter in the controller. Before the first Bind mValues
// is empty, so setters do nothing and getters give their zero result.
const Animator::Value* Animator::Param(const std::string& name, AnimatorParameterType type) const {
    AnimatorController* c = mController.get();
    if (!c) return nullptr;
    for (size_t i = 0; i < c->parameters.size() && i < mValues.size(); ++i)
        if (c->parameters[i].name == name && c->parameters[i].type == type) return &mValues[i];
    return nullptr;
}

void Animator::SetInteger(const std::string& name, int value) {
    if (Value* v = Param(name, AnimatorParameterType::Int)) v->i = value;
}
int Animator::GetInteger(const std::string& name) const {
    const Value* v = Param(name, AnimatorParameterType::Int);
    return v ? v->i : 0;
}
void Animator::SetFloat(const std::string& name, float value) {
    if (Value* v = Param(name, AnimatorParameterType::Float)) v->f = value;
}
float Animator::GetFloat(const std::string& name) const {
    const Value* v = Param(name, AnimatorParameterType::Float);
    return v ? v->f : 0;
}
void Animator::SetBool(const std::string& name, bool value) {
    if (Value* v = Param(name, AnimatorParameterType::Bool)) v->b = value;
}
bool Animator::GetBool(const std::string& name) const {
    const Value* v = Param(name, AnimatorParameterType::Bool);
    return v && v->b;
}
void Animator::SetTrigger(const std::string& name) {
    if (Value* v = Param(name, AnimatorParameterType::Trigger)) v->b = true;
}
void Animator::ResetTrigger(const std::string& name) {
    if (Value* v = Param(name, AnimatorParameterType::Trigger)) v->b = false;
}

std::vector<AnimationClip*> Animator::animationClips() const {
    return mController ? mController->animationClips() : std::vector<AnimationClip*>{};
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo() const {
    AnimatorStateInfo info;
    AnimatorController* c = mController.get();
    if (!c || mState < 0 || mState >= static_cast<int>(c->states.size())) return info;
    const AnimatorStateDef& s = c->states[mState];
    info.name = s.name;
    info.length = s.clip ? s.clip->length() : 0;
    // Not wrapped for loops: 3 seconds into a 2 second clip gives 1.5, so an exitTime above 1
    // waits for further rounds. A state without a clip or length reads as finished, which lets
    // exit times up to 1 pass at once.
    info.normalizedTime = info.length > 0 ? static_cast<float>(mElapsed / info.length) : 1.f;
    return info;
}

// The event lists are copies, so a later change to a clip's events has no effect here until the
// next Rebind.
void Animator::Bind() {
    AnimatorController* c = mController.get();
    mEvents.clear();
    mValues.clear();
    if (!c) return;
    for (const auto& p : c->parameters) mValues.push_back({p.defaultFloat, p.defaultInt, p.defaultBool});
    for (const auto& s : c->states) mEvents.push_back(s.clip ? s.clip->events() : std::vector<AnimationEvent>{});
    mBound = true;
}

void Animator::Rebind() {
    AnimatorController* c = mController.get();
    // Saved first because Bind refills mValues with the defaults. On a first bind this copy is
    // empty, so the defaults stand.
    std::vector<Value> keep = mValues;
    Exit();
    Bind();
    if (keep.size() == mValues.size()) mValues = std::move(keep);  // parameters survive a rebind
    if (c && !c->states.empty()) Enter(c->defaultState);
}

void Animator::Awake() {
    if (!mBound) Rebind();
}

void Animator::Start() {}

bool Animator::Play(const std::string& stateName) {
    AnimatorController* c = mController.get();
    // Looked up before leaving, so an unknown name does not disturb the running state. Naming the
    // current state restarts it, with its exit and enter hooks.
    const int s = c ? c->FindState(stateName) : -1;
    if (s < 0) return false;
    Exit();
    Enter(s);
    return true;
}

void Animator::Exit() {
    if (mState < 0) return;
    // Taken while mState still names the state being left; after the reset below it would be
    // empty.
    const AnimatorStateInfo info = GetCurrentAnimatorStateInfo();
    // The list moves to a local and mState is cleared before any hook runs. A hook that calls Play
    // then finds nothing to exit a second time, and the Enter it causes cannot destroy the
    // behaviours being walked here.
    auto behaviours = std::move(mBehaviours);
    mBehaviours.clear();
    mState = -1;
    for (auto& b : behaviours) b->OnStateExit(*this, info);
}

// Expects a valid state index; callers get theirs from FindState, a transition or defaultState.
void Animator::Enter(int state) {
    AnimatorController* c = mController.get();
    if (!c) return;
    mState = state;
    mElapsed = 0;
    mFresh = true;
    mBehaviours.clear();
    const AnimatorStateDef& def = c->states[state];
    for (size_t i = 0; i < def.behaviours.size(); ++i)
        if (auto b = StateMachineBehaviour::Create(def.behaviours[i])) {
            // FromJson fills both lists in step; this check covers a controller built with fewer
            // field maps. The index is that of the definition, as unregistered types are skipped
            // and mBehaviours may be shorter.
            if (i < def.behaviourFields.size())
                for (const auto& [k, v] : def.behaviourFields[i]) b->SetField(k, v);
            mBehaviours.push_back(std::move(b));
        }
    const AnimatorStateInfo info = GetCurrentAnimatorStateInfo();
    // Stops once a hook has moved the animator to another state, whose own Enter has then replaced
    // mBehaviours.
    for (size_t i = 0; i < mBehaviours.size() && mState == state; ++i) mBehaviours[i]->OnStateEnter(*this, info);
}

// Requires the exit time, if there is one, and all conditions together; with no conditions the
// exit time alone decides. Triggers are cleared only after everything has passed, so a failed
// attempt leaves them set for a later frame or another transition.
bool Animator::Holds(const AnimatorTransition& t) {
    if (t.hasExitTime && GetCurrentAnimatorStateInfo().normalizedTime < t.exitTime) return false;
    AnimatorController* c = mController.get();
    for (const AnimatorCondition& k : t.conditions) {
        // Searched by name alone because a condition does not record its parameter's type, which
        // Param would need.
        int index = -1;
        for (size_t i = 0; i < c->parameters.size(); ++i)
            if (c->parameters[i].name == k.parameter) index = static_cast<int>(i);
        if (index < 0 || index >= static_cast<int>(mValues.size())) return false;
        const Value& v = mValues[index];
        const AnimatorParameterType type = c->parameters[index].type;
        const float num = type == AnimatorParameterType::Int ? static_cast<float>(v.i) : v.f;
        bool ok = false;
        switch (k.mode) {
            case AnimatorConditionMode::If: ok = v.b; break;
            case AnimatorConditionMode::IfNot: ok = !v.b; break;
            case AnimatorConditionMode::Greater: ok = num > k.threshold; break;
            case AnimatorConditionMode::Less: ok = num < k.threshold; break;
            case AnimatorConditionMode::Equals: ok = num == k.threshold; break;
            case AnimatorConditionMode::NotEqual: ok = num != k.threshold; break;
        }
        if (!ok) return false;
    }
    // Taking the transition uses up its triggers.
    for (const AnimatorCondition& k : t.conditions)
        if (Value* v = Param(k.parameter, AnimatorParameterType::Trigger)) v->b = false;
    return true;
}

void Animator::LateUpdate() {
    AnimatorController* c = mController.get();
    if (!c || mState < 0) return;
    // Tested after events and hooks have run and before members are used again, since the code
    // they call could destroy this component.
    Ref<Animator> self(this);
    const AnimatorStateDef& def = c->states[mState];
    AnimationClip* clip = def.clip.get();
    const double from = mElapsed;
    // The clamp means a negative speed holds the state still instead of running it backwards. A
    // frame of 0.5 s at state speed 2 and animator speed 1 adds 1 second.
    const double to = from + std::max(0.0, static_cast<double>(Time::deltaTime()) * def.speed * mSpeed);
    mElapsed = to;
    const bool fresh = mFresh;
    mFresh = false;
    const int state = mState;
    if (clip) {
        const double len = clip->length();
        const bool loop = clip->wrapMode() == WrapMode::Loop || clip->wrapMode() == WrapMode::PingPong;
        // For a 2 second clip at 5 seconds, looping samples time 1, while the other modes hold the
        // end at 2. The zero check also keeps fmod from dividing by zero.
        const double local = len > 0 ? (loop ? std::fmod(to, len) : std::min(to, len)) : 0;
        clip->SampleAnimation(gameObject(), static_cast<float>(local));
        // A copy, because an event's receiver may call Rebind, which clears mEvents while the list
        // is still in use.
        const std::vector<AnimationEvent> events = mEvents[state];
        FireClipEvents(events, len, gameObject(), from, to, fresh, loop);
    }
    // If an event changed the state, the new one starts with its own update next frame.
    if (!self || mState != state) return;
    const AnimatorStateInfo info = GetCurrentAnimatorStateInfo();
    for (size_t i = 0; i < mBehaviours.size() && self && mState == state; ++i) mBehaviours[i]->OnStateUpdate(*this, info);
    if (!self || mState != state) return;
    for (const AnimatorTransition& t : c->transitions) {
        // An any-state transition is skipped when it leads to the current state, or it could
        // restart that state every frame. A transition that names its source may still lead back
        // to it.
        if ((t.from == -1 && t.to != state) || t.from == state) {
            if (Holds(t)) {
                Exit();
                Enter(t.to);
                // At most one transition is taken per frame, and list order decides between
                // several that hold.
                return;
            }
        }
    }
}

}  // namespace Engine
