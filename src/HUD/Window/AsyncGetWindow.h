#pragma once
// A wait object for scripts: loads a window (left hidden unless it is showing) and hands its table to a callback.
#include <memory>
#include <string>

#include "HUD/Window/AsyncWindowLoad.h"

class AsyncGetWindow : public AsyncWindowLoad {
public:
    static std::shared_ptr<AsyncGetWindow> Start(const std::string& dlcName, const std::string& path,
                                                 std::function<void(Engine::Lua::LuaTable)> cb);
};
