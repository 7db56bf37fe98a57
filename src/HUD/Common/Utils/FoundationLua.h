#pragma once
// Publishes the time, timer, preference, file and encryption helpers to scripts under Host.Tarvik.

namespace Engine::Lua {
class LuaState;
}

namespace Tarvik {

// DateTime, TimeSpan, TimeUtil, TimeExtensions, TimerUtil.
void PublishTimeUtils(Engine::Lua::LuaState& lua);
// PlayerPrefsUtil, FileUtils (with FileFailure), AsyncIO.FileOperation and its two handles.
void PublishStorageUtils(Engine::Lua::LuaState& lua);
void PublishEncryptUntil(Engine::Lua::LuaState& lua);
// All of the above.
void PublishFoundationUtils(Engine::Lua::LuaState& lua);
// Scene-type descriptor of TimerUtil, for templates and AddComponent. Safe to call again.
void RegisterFoundationTypes();

}  // namespace Tarvik
