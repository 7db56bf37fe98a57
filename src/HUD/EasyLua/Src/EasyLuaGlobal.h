#pragma once
// Owner of the one Lua environment: loads class scripts, registers them and creates instances.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HUD/EasyLua/Src/EasyLuaScriptLoader.h"
#include "platform/core/Component.h"
#include "platform/lua/Lua.h"

// luaconf.h defines LUA_ROOT for its own search paths; the name is ours here.
#ifdef LUA_ROOT
#undef LUA_ROOT
#endif

namespace EasyLua {

class EasyLuaGlobal : public Engine::MonoBehaviour {
public:
    static constexpr const char* LUA_ROOT = "Assets/";
    static constexpr const char* kObjectName = "EasyLuaGlobal";
    static constexpr const char* kScriptEmpty = "easy lua load error : script empty";
    // Application setting: seconds one host->script call may run before the script gets "script timed out".
    static constexpr const char* kTimeLimitKey = "scriptTimeoutSeconds";

    // The host; with `create`, made on first use on a persistent object "EasyLuaGlobal".
    static EasyLuaGlobal* Get(bool create);
    // Loads one script text into the host (created on demand); the registered class name or "" for none.
    static std::string SLoadClass(const std::string& script);

    // Loads one script: its class name, or none for a plain script. Script errors propagate.
    std::optional<std::string> LoadLua(std::string_view script);
    std::optional<std::string> LoadClass(std::string_view script) { return LoadLua(script); }
    // A new instance of a registered class, or none.
    std::optional<Engine::Lua::LuaTable> NewClass(const std::string& className,
                                                  const std::vector<Engine::Lua::LuaRef>& params = {});
    std::optional<Engine::Lua::LuaTable> NewClassImpl(const std::string& className,
                                                      const std::vector<Engine::Lua::LuaRef>& params = {}) {
        return NewClass(className, params);
    }
    // LoadLua for each text in order; the first failure ends the run.
    void BulkLoadClass(const std::vector<std::string>& scripts);
    void BulkLoadClass(EasyLuaScriptLoader& source) { BulkLoadClass(source.Scripts()); }
    void ExecuteString(std::string_view text);
    Engine::Lua::LuaState* GetEnv() const { return mLuaEnv.get(); }
    const std::shared_ptr<Engine::Lua::LuaState>& SharedEnv() const { return mLuaEnv; }
    // Runs dataPath/../luaDebugConfig.txt when present (development builds, or when allowed).
    void OpenDebug();
    static void SetLuaPathMap(const std::map<std::string, std::string>& map);
    static const std::map<std::string, std::string>& LuaPathMap() { return luaFilePathMap; }
    // ".../Assets/Scripts/UI/Login Window.lua.txt" -> "Scripts.UI.Login_Window".
    static std::string ConvertToRequirePath(std::string_view fullPath);

    // Lets OpenDebug run outside development builds.
    static bool sAllowDebugChunk;
    // Host classes for scripts: each publisher runs on the environment when it is made (at once when it exists),
    // before "language.lua".
    using Publisher = std::function<void(Engine::Lua::LuaState&)>;
    static void AddPublisher(Publisher publisher);
    static void ClearPublishers();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void InitLuaEnv();
    Engine::Routine CoTickLuaEnv();

    static Engine::Ref<EasyLuaGlobal> instance;
    static std::map<std::string, std::string> luaFilePathMap;
    std::shared_ptr<Engine::Lua::LuaState> mLuaEnv;
    Engine::Lua::LuaTable mEnvTable;
};

// Publishes "EasyLua.EasyLuaGlobal"/"SLoadClass" for the base module's by-name lookup.
void RegisterEasyLuaStatics();

}  // namespace EasyLua
