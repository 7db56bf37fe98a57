#pragma once
// Script extensions of UI controls: several scripts attach click or skeleton-complete callbacks to one control
// (kept in its object's UIExtensionCb), live edits of a tween component, a legacy animation's clip state.
#include <string>

#include "platform/core/Math.h"
#include "platform/lua/Lua.h"

namespace Engine {
class Animation;
class Button;
class SkeletonGraphic;
class TweenAnimation;
struct AnimationClipState;
}  // namespace Engine

class UIComponentExtension {
public:
    // fun(self) on every click of the button.
    static void OnClick(Engine::Button* button, const Engine::Lua::LuaFunction& luaFun, const Engine::Lua::LuaTable& self);
    static void RemoveClick(Engine::Button* button, const Engine::Lua::LuaFunction& luaFun,
                            const Engine::Lua::LuaTable& self);
    // fun(self, trackEntry) whenever an animation of the graphic completes.
    static void AddComplete(Engine::SkeletonGraphic* sg, const Engine::Lua::LuaTable& self,
                            const Engine::Lua::LuaFunction& luaFun);
    static void RemoveComplete(Engine::SkeletonGraphic* sg, const Engine::Lua::LuaTable& self,
                               const Engine::Lua::LuaFunction& luaFun);
    static void ChangeValues(Engine::TweenAnimation* dt, Engine::Vector4 newStartValue, Engine::Vector4 newEndValue,
                             float newDuration);
    static void ChangeStartValue(Engine::TweenAnimation* dt, Engine::Vector4 newStartValue, float newDuration);
    static void ChangeEndValue(Engine::TweenAnimation* dt, Engine::Vector4 newEndValue, bool snapStartValue);
    // None for an empty name.
    static Engine::AnimationClipState* GetAnimationState(Engine::Animation* animation, const std::string& animationName);
    static bool UIExtensionCbParamValid(const Engine::Lua::LuaFunction& luaFun, const Engine::Lua::LuaTable& self);
};
