#pragma once
// Plays a controller's states on its object: parameters drive transitions, clips are sampled after Update,
// and the clip events bound at the last Rebind fire by function name.
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/core/Component.h"

namespace Engine {

class Animator : public MonoBehaviour {
public:
    AnimatorController* runtimeAnimatorController() const { return mController.get(); }
    void SetRuntimeAnimatorController(AnimatorController* c);
    float speed() const { return mSpeed; }
    void SetSpeed(float s) { mSpeed = s; }

    // Unknown names (or another type's) change nothing and read as 0 / false.
    void SetInteger(const std::string& name, int value);
    int GetInteger(const std::string& name) const;
    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name) const;
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    // Jumps to a state (from its start); false for an unknown state.
    bool Play(const std::string& stateName);
    // Back to the default state with the clips' current events.
    void Rebind();
    std::vector<AnimationClip*> animationClips() const;
    AnimatorStateInfo GetCurrentAnimatorStateInfo() const;

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

private:
    friend void RegisterAnimTypes();
    struct Value {
        float f = 0;
        int i = 0;
        bool b = false;
    };
    Value* Param(const std::string& name, AnimatorParameterType type);
    const Value* Param(const std::string& name, AnimatorParameterType type) const;
    bool Holds(const AnimatorTransition& t);
    void Enter(int state);
    void Exit();
    void Bind();

    Ref<AnimatorController> mController;
    float mSpeed = 1;
    std::vector<Value> mValues;
    int mState = -1;
    double mElapsed = 0;
    bool mFresh = true, mBound = false;
    std::vector<std::vector<AnimationEvent>> mEvents;  // per state, as bound
    std::vector<std::unique_ptr<StateMachineBehaviour>> mBehaviours;  // of the current state
};

}  // namespace Engine
