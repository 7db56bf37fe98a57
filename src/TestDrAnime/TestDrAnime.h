#pragma once
// Development driver of a dragon animation: keys set the "DragonState" parameter of two animators and switch on
// effect objects; an animation event puts the first animator back to idle.
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace Engine::Lua {
class LuaState;
}

class TestDrAnime : public Engine::MonoBehaviour {
public:
    static constexpr const char* kParameter = "DragonState";

    Engine::Ref<Engine::Animator> animator;
    Engine::Ref<Engine::Animator> animator1;
    std::vector<Engine::Ref<Engine::GameObject>> gos;

    void Update() override;
    // Called by an animation event on the clip.
    void RestDragonState();

private:
    void SetState(int state);
    void Activate(size_t index);
};

void RegisterTestDrAnimeTypes();
void PublishTestDrAnime(Engine::Lua::LuaState& lua);
