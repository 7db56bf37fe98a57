/*
 * Keeps an on/off switch in a small settings file and reloads single Lua modules in the running
 * environment. Reload calls the script-side smart_reload for a module path, then re-binds what
 * uses that module: the window named by the path's last segment or, failing that, matching
 * components in the active scene. The Lua function and its options table are cached together with
 * a weak reference to their environment, and the three are dropped together when it changes.
 * Reload does not consult the switch itself.
 */
#include "HUD/EasyLua/Src/LuaReloader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "HUD/EasyLua/Src/EasyBehaviour.h"
#include "HUD/EasyLua/Src/EasyLuaGlobal.h"
#include "HUD/Window/WindowManager.h"
#include "platform/assets/SceneManager.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace Tarvik {

namespace fs = std::filesystem;
using Engine::Debug;

namespace {

const char* BoolText(bool v) { return v ? "True" : "False"; }

// Replaces the first occurrence of each placeholder; the text is taken by value, so the caller's
// string stays unchanged.
std::string Format(std::string text, const std::string& a, const std::string& b) {
    auto put = [&text](const std::string& key, const std::string& v) {
        if (auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), v);
    };
    put("{0}", a);
    put("{1}", b);
    return text;
}

// Writes the current value; the message of the failure, if any.
std::optional<std::string> WriteValue() {
    try {
        // Does nothing when the directory already exists.
        fs::create_directories(LuaReloader::SETTINGS_FILE_DIR);
        std::ofstream out(LuaReloader::SETTINGS_FILE_PATH, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot open the file for writing");
        out << BoolText(LuaReloader::IsOpenLuaReloader);
        // Closing flushes the buffered text, so a failed write, such as on a full disk, shows in
        // the stream state tested next.
        out.close();
        if (!out) throw std::runtime_error("cannot write the file");
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

void Rebind(EasyLua::EasyBehaviour* b) { b->ReLoadLua(); }

// The asset name must match exactly, case included; a component without a script asset never
// matches.
bool Uses(const EasyLua::EasyBehaviour* b, const std::string& assetName) {
    const Engine::TextAsset* code = b->LuaCode();
    return code && code->name() == assetName;
}

}  // namespace

// Accepts "true" and "false" in any case with white space around them: " True\r\n" gives true.
// Other text, such as "1", gives no value.
std::optional<bool> LuaReloader::ParseBool(const std::string& text) {
    auto begin = std::find_if_not(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
    auto end = std::find_if_not(text.rbegin(), text.rend(), [](unsigned char c) { return std::isspace(c); }).base();
    // In blank text the forward search stops at the end and the backward one at the start, so
    // begin passes end; building a string from that range would be undefined.
    if (begin >= end) return std::nullopt;
    std::string t(begin, end);
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (t == "true") return true;
    if (t == "false") return false;
    return std::nullopt;
}

// A file that exists is never rewritten here. If it can't be read or parsed, the error is logged
// and the switch keeps its present value. With no file, the present value is written out as the
// default.
void LuaReloader::LoadSettings() {
    const std::string& path = SETTINGS_FILE_PATH;
    std::error_code ec;
    // The error_code form does not throw; a path that can't be examined counts as missing and
    // leads to the create branch.
    if (fs::exists(path, ec)) {
        std::string text;
        try {
            // On some platforms opening a directory as a stream succeeds, so it is ruled out
            // first.
            if (fs::is_directory(path)) throw std::runtime_error("is a directory");
            std::ifstream in(path, std::ios::binary);
            if (!in) throw std::runtime_error("cannot open the file");
            std::stringstream ss;
            ss << in.rdbuf();
            if (in.bad()) throw std::runtime_error("cannot read the file");
            text = ss.str();
        } catch (const std::exception& e) {
            Debug::LogError("读取 " + path + " 时出错: " + e.what());
            return;
        }
        if (auto v = ParseBool(text)) {
            IsOpenLuaReloader = *v;
            Debug::Log(Format("成功从 {0} 读取到 Lua 热重载设置，当前状态: {1}", path, BoolText(*v)));
        } else {
            Debug::LogError("无法解析 " + path + " 中的内容为布尔值。");
        }
        return;
    }
    Debug::Log(Format("未找到 {0} 文件，将创建一个新文件并使用默认的 Lua 热重载设置: {1}", path, BoolText(IsOpenLuaReloader)));
    if (auto err = WriteValue()) {
        Debug::LogError("创建 " + path + " 文件时出错: " + *err);
        return;
    }
    Debug::Log("已创建新的设置文件 " + path + " 并写入默认值。");
}

void LuaReloader::SaveSettings() {
    if (auto err = WriteValue()) {
        Debug::LogError("保存 " + SETTINGS_FILE_PATH + " 时出错: " + *err);
        return;
    }
    Debug::Log(Format("已将 Lua 热重载设置保存到 {0}，当前状态: {1}", SETTINGS_FILE_PATH, BoolText(IsOpenLuaReloader)));
}

// The function and the options belong to one Lua environment and must not be used with another, so
// they go together with its reference.
void LuaReloader::ResetCache() {
    _env.reset();
    smartReload = nullptr;
    options.reset();
}

void LuaReloader::Reload(const std::string& path) {
    // The host's environment, without creating the host; caches of an environment that is gone are dropped.
    EasyLua::EasyLuaGlobal* host = EasyLua::EasyLuaGlobal::Get(false);
    // Holds shared ownership until the end of the call, so the environment can't disappear while
    // its function runs.
    std::shared_ptr<Engine::Lua::LuaState> env = _env.lock();
    // Without a host, a cached environment that is still alive stays in use. With a host, its
    // environment must be the cached one, or the caches are rebuilt from it.
    if (!env || (host && host->SharedEnv() != env)) {
        ResetCache();
        if (host) env = host->SharedEnv();
        if (!env) {
            Debug::LogError("找不到lua虚拟机!");
            return;
        }
        _env = env;
    }
    // Looked up once per environment. A failed lookup leaves the cache empty, so the next call
    // tries again; a smart_reload replaced later in the same environment is not noticed until the
    // caches are reset.
    if (!smartReload) {
        auto hot = env->GetGlobal<Engine::Lua::LuaRef>("HotReLoad");
        if (!hot.IsTable()) {
            Debug::LogError("找不到HotReLoad!");
            return;
        }
        auto fn = Engine::Lua::LuaTable(hot).Get<Engine::Lua::LuaRef>("smart_reload");
        if (!fn.IsFunction()) {
            Debug::LogError("找不到smart_reload!");
            return;
        }
        Engine::Lua::LuaFunction f(std::move(fn));
        smartReload = [f](const std::string& p, const Engine::Lua::LuaTable& o) { f.Call(p, o); };
    }
    // Built once and passed to each reload, so a change that smart_reload made to this table would
    // carry over to later calls.
    if (!options) {
        try {
            Engine::Lua::LuaTable t = env->NewTable();
            t.Set("deep_reload", true);
            t.Set("keep_metatable", true);
            t.Set("update_references", true);
            options = std::move(t);
        } catch (const std::exception&) {
            Debug::LogError("创建 options 失败!");
            return;
        }
    }
    // Must come before the re-binding below, so that components bind after the module has been
    // reloaded.
    smartReload(path, *options);

    // Takes what follows the last dot: "UI.Login.LoginWindow" gives "LoginWindow". An empty path,
    // or one ending in a dot, has no match, and the call ends without re-binding.
    static const std::regex lastSegment("[^.]+$");
    std::smatch m;
    if (!std::regex_search(path, m, lastSegment)) return;
    const std::string segment = m.str(0);
    if (WindowManager* wm = WindowManager::Instance())
        if (BaseWindow* w = wm->FindWindow(segment)) {
            // A window that is found ends the search, so other components using the same script
            // are not re-bound in this call.
            Rebind(w);
            return;
        }
    // Covers the active scene's objects; for the segment "LoginWindow" the script asset must be
    // named "LoginWindow.lua".
    for (Engine::GameObject* root : Engine::SceneManager::GetActiveScene().GetRootGameObjects())
        FindLuaBehavioursInChildren(root->transform(), segment + ".lua");
}

// Walks depth first, handling an object's own components before its children. A null root is
// ignored, and the name is compared with the asset's, so it must include ".lua".
void LuaReloader::FindLuaBehavioursInChildren(Engine::Transform* root, const std::string& assetName) {
    if (!root) return;
    Engine::Ref<Engine::Transform> keep(root);
    for (EasyLua::EasyBehaviour* b : root->gameObject()->GetComponents<EasyLua::EasyBehaviour>())
        if (Uses(b, assetName)) Rebind(b);
    // Re-binding may have removed this object, so the reference is tested again before its
    // children are read.
    if (!keep) return;
    // A copy: re-bound scripts do not run, but the list must not move under the walk.
    const std::vector<Engine::Transform*> children = root->Children();
    // References to all children are taken before the first descent, so a child that goes away
    // while a sibling is handled is skipped. Children added during the walk are not visited.
    std::vector<Engine::Ref<Engine::Transform>> refs(children.begin(), children.end());
    for (auto& c : refs)
        if (c) FindLuaBehavioursInChildren(c.get(), assetName);
}

void PublishLuaReloader(Engine::Lua::LuaState& lua) {
    using namespace Engine::Lua;
    // The switch is bound by address, so scripts see the value that LoadSettings and SaveSettings
    // work with, while the directory and file name are handed over as copies. ResetCache is not
    // bound.
    Class<LuaReloader>(lua, "Tarvik.LuaReloader")
        .StaticField("IsOpenLuaReloader", &LuaReloader::IsOpenLuaReloader)
        .Constant("SETTINGS_FILE_DIR", std::string(LuaReloader::SETTINGS_FILE_DIR))
        .Constant("SETTINGS_FILE_NAME", std::string(LuaReloader::SETTINGS_FILE_NAME))
        .StaticField("SETTINGS_FILE_PATH", &LuaReloader::SETTINGS_FILE_PATH)
        .Static("LoadSettings", &LuaReloader::LoadSettings)
        .Static("SaveSettings", &LuaReloader::SaveSettings)
        .Static("Reload", &LuaReloader::Reload)
        .Static("FindLuaBehavioursInChildren", &LuaReloader::FindLuaBehavioursInChildren);
}

}  // namespace Tarvik
