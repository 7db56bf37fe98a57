#pragma once
// Publishes the frame-rate read-out and the image capturer under Host.Tarvik, and the engine types they take
// and return (Texture, Texture2D, TextureFormat, RenderTexture, Camera, CameraClearFlags) under Host.Engine.

namespace Engine::Lua {
class LuaState;
}

namespace Tarvik {

void RegisterCaptureTypes();
void PublishCaptureUtils(Engine::Lua::LuaState& lua);

}  // namespace Tarvik
