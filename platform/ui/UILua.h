#pragma once
// The UI components scripts use: canvases, scalers, groups, masks, texts, images, buttons, sliders, scrollbars.
namespace Engine::Lua {
class LuaState;
}

namespace Engine {

void PublishUI(Lua::LuaState& lua);

}  // namespace Engine
