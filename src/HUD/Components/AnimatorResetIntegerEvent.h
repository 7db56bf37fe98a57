#pragma once
// A state behaviour: entering its state sets the animator's integer parameter `stateName` to 0.
#include <string>

#include "platform/anim/AnimatorController.h"

class AnimatorResetIntegerEvent : public Engine::StateMachineBehaviour {
public:
    static constexpr const char* kTypeName = "AnimatorResetIntegerEvent";
    static void Register();

    void OnStateEnter(Engine::Animator& animator, const Engine::AnimatorStateInfo& info) override;
    void SetField(const std::string& name, const std::string& value) override;

    std::string stateName;
};
