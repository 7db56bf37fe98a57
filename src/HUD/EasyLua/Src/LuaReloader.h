#pragma once
// Development aid: reloads one script module through the scripts' own reload function and re-binds the
// components that use it; an on/off setting kept in a small text file of the project folder.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/lua/Lua.h"

namespace Engine {
class Transform;
}

namespace Tarvik {

class LuaReloader {
public:
    using ReloadDelegate = std::function<void(const std::string&, const Engine::Lua::LuaTable&)>;

    static inline bool IsOpenLuaReloader = false;
    static constexpr const char* SETTINGS_FILE_DIR = "Assets";
    static constexpr const char* SETTINGS_FILE_NAME = "LuaReloaderSettings.txt";
    static inline std::string SETTINGS_FILE_PATH = std::string(SETTINGS_FILE_DIR) + "/" + SETTINGS_FILE_NAME;

    // Kept once found; dropped with the environment they belong to.
    static inline std::weak_ptr<Engine::Lua::LuaState> _env;
    static inline ReloadDelegate smartReload;
    static inline std::optional<Engine::Lua::LuaTable> options;

    static void LoadSettings();
    static void SaveSettings();
    // Reloads the dot-separated module ("UI.Lobby.LobbyWindow") and re-binds its users. Errors of the
    // scripts' reload function reach the caller.
    static void Reload(const std::string& path);
    // Re-binds every script-bound component at and below `root` whose script asset is `assetName`.
    static void FindLuaBehavioursInChildren(Engine::Transform* root, const std::string& assetName);

    // "True" / "False" read case-insensitively with surrounding white space; none otherwise.
    static std::optional<bool> ParseBool(const std::string& text);
    // Forgets the cached environment, function and options.
    static void ResetCache();
};

void PublishLuaReloader(Engine::Lua::LuaState& lua);

}  // namespace Tarvik
