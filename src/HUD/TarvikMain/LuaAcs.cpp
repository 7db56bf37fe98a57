/*
 * Finds the script environment, remembering it through a weak reference so that this cache never
 * keeps it alive, and works out the class names used for script lookups.
 */
#include "HUD/TarvikMain/LuaAcs.h"

#include "HUD/EasyLua/Src/EasyLuaGlobal.h"

namespace Tarvik::Main::Lua {

namespace {
std::weak_ptr<Engine::Lua::LuaState>& Cached() {
    static std::weak_ptr<Engine::Lua::LuaState> env;
    return env;
}
}  // namespace

// The result does not own: the shared_ptr from lock() ends on return.
Engine::Lua::LuaState* LuaAcs::Env() {
    if (auto env = Cached().lock()) return env.get();
    // Nothing is kept while the host does not exist.
    if (EasyLua::EasyLuaGlobal* g = EasyLua::EasyLuaGlobal::Get(false)) {
        Cached() = g->SharedEnv();
        return g->GetEnv();
    }
    return nullptr;
}

Engine::Lua::LuaState* LuaAcs::RequireEnv() {
    Engine::Lua::LuaState* env = Env();
    if (!env) throw Engine::Lua::LuaError("no script environment");
    return env;
}

Engine::Lua::LuaTable LuaAcs::G() { return RequireEnv()->Globals(); }

std::string LuaAcs::GetClassName(const ILuaObject* o) {
    if (auto* h = dynamic_cast<const HasBaseName*>(o)) return h->BaseTypeName();
    return {};
}

std::string LuaAcs::ClassNameOf(const std::string& typeName, bool isInterface) {
    // Only the first letter is tested, so "Item" would become "tem".
    if (isInterface && !typeName.empty() && typeName[0] == 'I') return typeName.substr(1);
    return typeName;
}

}  // namespace Tarvik::Main::Lua
