#pragma once
// The UI data components scripts use: texts, buttons, sliders, scrollbars, images' fill.
namespace Engine::Lua {
class LuaState;
}

namespace Engine {

void PublishUI(Lua::LuaState& lua);

}  // namespace Engine
