#pragma once
// An animator's controller asset (".controller.json"): parameters, states, transitions and state behaviours.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimationClip.h"

namespace Engine {

class Animator;

enum class AnimatorParameterType : int { Float = 1, Int = 3, Bool = 4, Trigger = 9 };
enum class AnimatorConditionMode : int { If = 1, IfNot = 2, Greater = 3, Less = 4, Equals = 6, NotEqual = 7 };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    std::string parameter;
    float threshold = 0;
};

struct AnimatorTransition {
    int from = -1;  // -1: any state
    int to = 0;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;  // normalized time of the source state
};

struct AnimatorStateInfo {
    std::string name;
    float normalizedTime = 0;
    float length = 0;
    bool IsName(std::string_view n) const { return name == n; }
};

// Script-free hooks on a state, made by type name.
class StateMachineBehaviour {
public:
    virtual ~StateMachineBehaviour() = default;
    virtual void OnStateEnter(Animator&, const AnimatorStateInfo&) {}
    virtual void OnStateUpdate(Animator&, const AnimatorStateInfo&) {}
    virtual void OnStateExit(Animator&, const AnimatorStateInfo&) {}
    // An authored field of the state's entry (text; numbers in their JSON form); unknown names are ignored.
    virtual void SetField(const std::string& /*name*/, const std::string& /*value*/) {}

    using Factory = std::function<std::unique_ptr<StateMachineBehaviour>()>;
    static void Register(std::string typeName, Factory factory);
    static std::unique_ptr<StateMachineBehaviour> Create(std::string_view typeName);
};

struct AnimatorStateDef {
    std::string name;
    Ref<AnimationClip> clip;
    float speed = 1;
    std::vector<std::string> behaviours;
    // Authored fields of each behaviour, in the order of `behaviours`.
    std::vector<std::map<std::string, std::string>> behaviourFields;
};

class AnimatorController : public Asset {
public:
    AnimatorController() = default;
    explicit AnimatorController(std::string name) : Asset(std::move(name)) {}
    using ClipResolver = std::function<AnimationClip*(const std::string& clipName)>;
    // Null and `error` set on bad input (naming the bad item); clips are found by `clips`.
    static std::unique_ptr<AnimatorController> FromJson(std::string_view text, std::string name,
                                                        const ClipResolver& clips, std::string* error);

    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorStateDef> states;
    std::vector<AnimatorTransition> transitions;
    int defaultState = 0;

    int FindState(std::string_view name) const;
    // Every distinct clip of the states.
    std::vector<AnimationClip*> animationClips() const;
};

}  // namespace Engine
