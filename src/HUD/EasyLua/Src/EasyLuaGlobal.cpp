/*
 * Owns the one Lua state that script instances share, prepares it, and loads and instantiates
 * classes in it. Get creates the host object on demand, and Awake builds the state before Get
 * returns. Publishers add their bindings first and the language.lua bootstrap runs after them.
 * Later, LoadLua registers a class from its text and NewClass makes an instance from its name.
 * Script errors in those two reach the caller, while errors during setup are logged.
 */
#include "HUD/EasyLua/Src/EasyLuaGlobal.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "BaseFrame/Common/AppSettings.h"
#include "BaseFrame/Common/BaseUtil.h"
#include "HUD/Common/Utils/FileUtils.h"
#include "HUD/EasyLua/Src/EasyLuaLexer.h"
#include "HUD/EasyLua/Src/EasyLuaLinker.h"
#include "platform/assets/Resources.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Application.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"

namespace EasyLua {

using Engine::Debug;
using namespace Engine::Lua;

Engine::Ref<EasyLuaGlobal> EasyLuaGlobal::instance;
std::map<std::string, std::string> EasyLuaGlobal::luaFilePathMap;
bool EasyLuaGlobal::sAllowDebugChunk = false;

namespace {
// Seconds one host->script call may run ("scriptTimeoutSeconds"; the state's default when unset or not a number).
std::chrono::milliseconds ScriptTimeLimit() {
    const auto text = Tarvik::AppSettings::GetValue(EasyLuaGlobal::kTimeLimitKey);
    if (!text) return LuaState::kDefaultTimeLimit;
    try {
        size_t used = 0;
        const double seconds = std::stod(*text, &used);
        // Text such as "5s" is refused because stod stops before its end, and text without a
        // number throws; both reach the log line below. The upper bound also keeps the cast in
        // range. "2.5" gives 2500 ms.
        if (used == text->size() && seconds >= 0 && seconds < 1e6)
            return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    } catch (const std::exception&) {
    }
    Debug::LogError(std::string("bad ") + EasyLuaGlobal::kTimeLimitKey + " setting: " + *text);
    return LuaState::kDefaultTimeLimit;
}

std::vector<EasyLuaGlobal::Publisher>& Publishers() {
    // Built on first use, so a publisher can be added during static initialisation, whatever the
    // order of the source files.
    static std::vector<EasyLuaGlobal::Publisher> p;
    return p;
}


// Script texts saved with a UTF-8 byte-order mark run without it.
std::string_view WithoutByteOrderMark(std::string_view script) {
    return script.starts_with("\xEF\xBB\xBF") ? script.substr(3) : script;
}

std::optional<std::string> GetLanguageLua() {
    if (auto* t = Engine::Resources::Load<Engine::TextAsset>("language.lua"))
        return std::string(WithoutByteOrderMark(t->text()));
    return std::nullopt;
}
}  // namespace

void EasyLuaGlobal::AddPublisher(Publisher publisher) {
    // With a live state the publisher runs at once, and it is also kept for states created later.
    // If it throws here, the caller gets the error and the publisher is not kept.
    if (EasyLuaGlobal* g = instance.get(); g && g->mLuaEnv) publisher(*g->mLuaEnv);
    Publishers().push_back(std::move(publisher));
}

void EasyLuaGlobal::ClearPublishers() { Publishers().clear(); }

EasyLuaGlobal* EasyLuaGlobal::Get(bool create) {
    if (EasyLuaGlobal* g = instance.get()) return g;
    if (!create) return nullptr;
    Engine::GameObject* go = Engine::GameObject::Create(kObjectName);
    Engine::Object::DontDestroyOnLoad(go);
    EasyLuaGlobal* g = go->AddComponent<EasyLuaGlobal>();  // wakes at once: the environment exists now
    instance = Engine::Ref<EasyLuaGlobal>(g);
    return g;
}

// Returns an empty string for a blank script or one without a class line; script errors pass
// through.
std::string EasyLuaGlobal::SLoadClass(const std::string& script) {
    EasyLuaGlobal* g = Get(true);
    return g ? g->LoadLua(script).value_or(std::string()) : std::string();
}

void EasyLuaGlobal::Awake() {
    // Set before the state is built, so a publisher that calls Get finds this object and does not
    // create a second one.
    if (!instance) instance = Engine::Ref<EasyLuaGlobal>(this);
    InitLuaEnv();
}

void EasyLuaGlobal::Start() { StartCoroutine(CoTickLuaEnv()); }

void EasyLuaGlobal::OnDestroy() {
    // Destroying a duplicate leaves the registered object in place.
    if (instance.get() == this) instance.reset();
}

void EasyLuaGlobal::InitLuaEnv() {
    mLuaEnv = std::make_shared<LuaState>();
    mLuaEnv->SetFileGate([](const std::string& path) -> std::optional<std::string> {
        auto p = Tarvik::FileUtils::ResolveInAppFolders(path, false);
        return p ? std::optional<std::string>(p->string()) : std::nullopt;
    });
    mLuaEnv->SetTimeLimit(ScriptTimeLimit());
    // Modules come from content packages, never from files: this searcher contributes nothing.
    mLuaEnv->SetModuleSearcher([](const std::string&) -> std::optional<std::string> { return std::nullopt; });
    {
        LuaTable meta = mLuaEnv->NewTable();
        // Names missing from mEnvTable are read from the globals, while assignments stay in
        // mEnvTable and leave the globals alone.
        meta.Set("__index", mLuaEnv->Globals());
        mEnvTable = mLuaEnv->NewTable();
        lua_State* L = mLuaEnv->L();
        mEnvTable.Push(L);
        meta.Push(L);
        // Takes the metatable off the stack, so only mEnvTable is left for the pop.
        lua_setmetatable(L, -2);
        lua_pop(L, 1);
    }  // the host's handle on the metatable goes here
    for (auto& p : Publishers()) {
        // Caught one by one, so a failing publisher does not keep the others or the bootstrap from
        // running.
        try {
            p(*mLuaEnv);
        } catch (const std::exception& e) {
            Debug::LogException(e);
        }
    }
    std::optional<std::string> bootstrap = GetLanguageLua();
    if (!bootstrap) {
        Debug::LogError("easy lua init error : built-in resource language.lua not found");
        return;
    }
    try {
        mLuaEnv->DoString(*bootstrap, "language.lua");
    } catch (const std::exception& e) {
        Debug::LogError(e.what());
    }
}

Engine::Routine EasyLuaGlobal::CoTickLuaEnv() {
    for (;;) {
        co_await Engine::WaitForSeconds{1.f};
        if (mLuaEnv) mLuaEnv->Tick();
    }
}

// Returns the class name once the class is registered, and none for blank text or a plain chunk. A
// failing script throws.
std::optional<std::string> EasyLuaGlobal::LoadLua(std::string_view script) {
    script = WithoutByteOrderMark(script);
    if (Lexer::IsBlank(script)) {
        Debug::LogError(kScriptEmpty);
        return std::nullopt;
    }
    std::optional<Lexer::EasyLuaLexer> lexer;
    try {
        lexer.emplace(script);
    } catch (const EasyLuaSyntaxError&) {
        // No class line: the whole text runs as a plain chunk; its errors go to the caller unlogged.
        mLuaEnv->DoString(script, "chunk");
        return std::nullopt;
    }
    try {
        const std::string& name = lexer->GetLuaClassName();
        // The class name doubles as the chunk name, so Lua's error messages point to the class.
        mLuaEnv->DoString(lexer->GetScript(), name);
        // The class name is word characters only (the class pattern), so the line cannot carry code.
        mLuaEnv->DoString(Lexer::RegistrationLine(name, lexer->GetBaseClassName()), "chunk");
        return name;
    } catch (const std::exception& e) {
        Debug::LogError(e.what());
        Debug::LogError(script);
        throw;
    }
}

std::optional<LuaTable> EasyLuaGlobal::NewClass(const std::string& className, const std::vector<LuaRef>& params) {
    lua_State* L = mLuaEnv->L();
    // Both ways out restore this height, so a failed call leaves nothing on the shared stack.
    const int top = lua_gettop(L);
    std::optional<LuaTable> result;
    // Run on success and on failure, so a later instance made without parameters does not find
    // these in the global.
    auto clearParams = [this] { mLuaEnv->DoString("paraTable=nil", "chunk"); };
    try {
        if (!params.empty()) {
            LuaTable para = mLuaEnv->NewTable();
            // Lua sequences start at 1: params[0] is stored under 1.
            for (size_t i = 0; i < params.size(); ++i) para.RawSet(static_cast<long long>(i + 1), params[i]);
            mLuaEnv->SetGlobal("paraTable", para);
        }
        // The name goes in as a string argument: nothing is built into code from it.
        lua_getglobal(L, "NewClass");
        lua_pushlstring(L, className.data(), className.size());
        for (const LuaRef& p : params) p.Push(L);
        // The class name is the extra argument: two parameters make three arguments, with one
        // result expected.
        mLuaEnv->PCall(static_cast<int>(params.size()) + 1, 1);
        // Must be taken before the stack is cut back. A result that is not a table counts as no
        // instance.
        if (lua_istable(L, -1)) result = LuaTable(LuaRef::FromStack(L, -1));
        lua_settop(L, top);
    } catch (...) {
        lua_settop(L, top);
        clearParams();
        throw;
    }
    clearParams();
    return result;
}

void EasyLuaGlobal::BulkLoadClass(const std::vector<std::string>& scripts) {
    // The first script that throws ends the loop; those before it stay loaded.
    for (const auto& s : scripts) LoadLua(s);
}

void EasyLuaGlobal::ExecuteString(std::string_view text) { mLuaEnv->DoString(text, "chunk"); }

void EasyLuaGlobal::OpenDebug() {
    // Outside development builds the file runs only when sAllowDebugChunk is set.
    if (!Engine::Application::isDevelopmentBuild() && !sAllowDebugChunk) return;
    try {
        std::filesystem::path file = Engine::Application::dataPath() + "/../luaDebugConfig.txt";
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) return;
        std::ifstream in(file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        mLuaEnv->DoString(ss.str(), "chunk");
    } catch (...) {
        // Development aid only: every failure is ignored.
    }
}

void EasyLuaGlobal::SetLuaPathMap(const std::map<std::string, std::string>& map) {
    // Merges into the existing map: a repeated key takes the new path and other entries stay.
    for (const auto& [k, v] : map) luaFilePathMap[k] = v;
}

// Turns a file path into a module name, using what follows the first LUA_ROOT. If that is "UI\My
// Panel.lua.txt", the result is "UI.My_Panel". A path without the root is logged and gives an
// empty string.
std::string EasyLuaGlobal::ConvertToRequirePath(std::string_view fullPath) {
    auto pos = fullPath.find(LUA_ROOT);
    if (pos == std::string_view::npos) {
        Debug::LogError("路径不包含Lua根目录: " + std::string(fullPath));
        return {};
    }
    std::string p(fullPath.substr(pos + std::string_view(LUA_ROOT).size()));
    for (char& c : p)
        if (c == '\\') c = '/';
    auto removeAll = [&p](std::string_view what) {
        for (size_t at; (at = p.find(what)) != std::string::npos;) p.erase(at, what.size());
    };
    // The longer ending goes first, or "a.lua.txt" would become "a.txt". Both go before slashes
    // turn into dots, or a folder named "lua" would be cut out as ".lua".
    removeAll(".lua.txt");
    removeAll(".lua");
    for (char& c : p) {
        if (c == '/') c = '.';
        else if (c == ' ') c = '_';
    }
    return p;
}

void RegisterEasyLuaStatics() {
    // Callers find the function by these strings, so they must stay the same even if the C++ names
    // change.
    Tarvik::BaseUtil::RegisterStatic<std::string(std::string)>(
        Tarvik::EAssemblyName::HUD, "EasyLua.EasyLuaGlobal", "SLoadClass",
        std::function<std::string(std::string)>([](std::string s) { return EasyLuaGlobal::SLoadClass(s); }));
}

}  // namespace EasyLua
