#pragma once
// Hot reload of an editor run: the Default package's source folder is watched, and each changed script is
// read again into its text asset and reloaded through the script reloader.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ScriptWatcher.h"

namespace HubApp {

class HotReload {
public:
    // "Lua/Lobby.lua.txt" -> "Lua.Lobby".
    static std::string ModulePath(const std::filesystem::path& relative);
    // Refreshes and reloads each changed file that still exists; errors are logged with the file's name.
    static void OnChanged(const std::filesystem::path& root, const std::vector<std::filesystem::path>& files);
    // Starts watching the Default package's source folder of the world's data folder.
    static std::unique_ptr<ScriptWatcher> Start(Engine::World& world, bool forcePoll = false);
    static std::filesystem::path DefaultSourceFolder();
};

}  // namespace HubApp
