/*
 * Resets one animator integer on state entry; the parameter name arrives through SetField, and an
 * empty one disables the reset.
 */
#include "HUD/Components/AnimatorResetIntegerEvent.h"

#include <memory>

#include "platform/anim/Animator.h"

void AnimatorResetIntegerEvent::Register() {
    Engine::StateMachineBehaviour::Register(kTypeName, [] { return std::make_unique<AnimatorResetIntegerEvent>(); });
}

void AnimatorResetIntegerEvent::OnStateEnter(Engine::Animator& animator, const Engine::AnimatorStateInfo&) {
    if (!stateName.empty()) animator.SetInteger(stateName, 0);
}

// Other field names are ignored.
void AnimatorResetIntegerEvent::SetField(const std::string& name, const std::string& value) {
    if (name == "stateName") stateName = value;
}
