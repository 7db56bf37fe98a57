#pragma once
// A wait object for scripts: loads and shows a window, handing its table to a callback before it shows.
#include <memory>
#include <string>

#include "HUD/Window/AsyncWindowLoad.h"

class AsyncShowWindow : public AsyncWindowLoad {
public:
    static std::shared_ptr<AsyncShowWindow> Start(const std::string& dlcName, const std::string& path,
                                                  std::function<void(Engine::Lua::LuaTable)> cb);
};
