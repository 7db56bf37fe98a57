#pragma once
// What the script wait objects of window loads share: the callback, the end flag and the window.
#include <functional>
#include <memory>
#include <optional>

#include "HUD/Window/BaseWindow.h"
#include "platform/core/Routine.h"
#include "platform/lua/Lua.h"

class AsyncWindowLoad : public Engine::Waitable, public std::enable_shared_from_this<AsyncWindowLoad> {
public:
    std::function<void(Engine::Lua::LuaTable)> mCb;
    bool mIsLoadComplete = false;
    Engine::Ref<Tarvik::BaseWindow> window;

    // None when there is no window.
    std::optional<Engine::Lua::LuaTable> Table() const;
    bool keepWaiting() const override { return !mIsLoadComplete; }
};
