#pragma once
// The sound manager's engine types and the classes scripts reach (Host.SoundManager, Host.SoundLoader,
// Host.Tarvik.SingletonObject_SoundManager).
#include "platform/lua/Lua.h"

// Safe to call again.
void RegisterSoundManagerTypes();
void PublishSoundManager(Engine::Lua::LuaState& lua);
