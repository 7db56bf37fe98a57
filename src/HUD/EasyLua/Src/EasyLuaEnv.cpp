/*
 * Creates a script instance through EasyLuaGlobal, finds its functions and turns stored parameters
 * into Lua values. Both constructors leave mTable empty when no instance comes back, which callers
 * detect with HasInstance. Dispose returns to that same empty state, in which lookups find nothing
 * and fields are not stored.
 */
#include "HUD/EasyLua/Src/EasyLuaEnv.h"
#include "HUD/EasyLua/Src/EasyLuaLexer.h"

#include "HUD/EasyLua/Src/EasyBehaviour.h"
#include "HUD/EasyLua/Src/EasyLuaGlobal.h"
#include "platform/core/Debug.h"

namespace EasyLua {

using namespace Engine::Lua;

namespace {

template <class T>
LuaRef MakeRef(lua_State* L, T&& v) {
    // Values travel over the Lua stack; popping all n afterwards leaves the stack as it was, while
    // the reference keeps the top value.
    int n = detail::PushValues(L, std::forward<T>(v));
    LuaRef r = LuaRef::FromStack(L, -1);
    lua_pop(L, n);
    return r;
}
}  // namespace

EasyLuaEnv::EasyLuaEnv(std::string className) : mLuaClassName(std::move(className)) {
    EasyLuaGlobal* g = EasyLuaGlobal::Get(true);
    mState = g->SharedEnv();
    if (auto t = g->NewClass(mLuaClassName)) mTable = *t;
}

EasyLuaEnv::EasyLuaEnv(std::string_view script, const std::string&) {
    EasyLuaGlobal* g = EasyLuaGlobal::Get(true);
    mState = g->SharedEnv();
    // A script without a class line has run by now but gives no name, so NewClass gets an empty
    // one. Errors from loading leave the constructor.
    mLuaClassName = g->LoadLua(script).value_or(std::string());
    if (auto t = g->NewClass(mLuaClassName)) mTable = *t;
}

EasyLuaEnv::~EasyLuaEnv() = default;

LuaFunction EasyLuaEnv::Find(const std::string& name) const {
    if (!mTable) return {};
    LuaRef v = mTable.Get<LuaRef>(name);
    // A field that is not a function counts as missing. CallLuaFun caches this answer, so a
    // function assigned to the field later is not seen until Dispose clears the cache.
    return v.IsFunction() ? LuaFunction(std::move(v)) : LuaFunction();
}

void EasyLuaEnv::Dispose() {
    mFunCaches.clear();
    mTable = {};
}

LuaRef EasyLuaEnv::CastParam(const EasyLuaParam& p) {
    lua_State* L = mState->L();
    auto engineObject = [&]() -> LuaRef {
        Engine::Object* o = p.engineObj.get();
        if (!o) return {};
        if (auto* eb = dynamic_cast<EasyBehaviour*>(o)) {
            auto t = eb->GetLuaInstance();  // binds that component first when it is unbound
            return t ? LuaRef(*t) : LuaRef();
        }
        return MakeRef(L, o);
    };
    auto array = [&]() -> LuaRef {
        if (p.arrObj.empty()) return {};
        std::vector<LuaRef> items;
        items.reserve(p.arrObj.size());
        for (const auto& e : p.arrObj) items.push_back(CastParam(e));
        return MakeRef(L, std::move(items));
    };
    switch (p.mType) {
        case EasyLuaParamType::Int: return MakeRef(L, static_cast<long long>(p.intVal));
        case EasyLuaParamType::Float: return MakeRef(L, p.floatVal);
        // Only 1 is true; 2 or -1 gives false.
        case EasyLuaParamType::Boolean: return MakeRef(L, p.boolVal == 1);
        case EasyLuaParamType::Array: return array();
        case EasyLuaParamType::String: return MakeRef(L, p.stringVal);
        case EasyLuaParamType::Enum: return MakeRef(L, static_cast<int>(p.enumVal));
        case EasyLuaParamType::Ref: return p.valObj;
        case EasyLuaParamType::EngineObject: return engineObject();
        default: break;
    }
    // No kind: the first value that is set.
    if (p.engineObj.get()) return engineObject();
    if (!p.valObj.IsNil()) return p.valObj;
    // Zero means unset here: intVal 0 with floatVal 2.5 gives 2.5. A parameter whose value is
    // really 0 or false therefore needs its mType set, or it ends as nil and is not stored.
    if (p.intVal != 0) return MakeRef(L, static_cast<long long>(p.intVal));
    if (p.floatVal != 0) return MakeRef(L, p.floatVal);
    if (p.boolVal != 0) return MakeRef(L, p.boolVal == 1);
    if (!Lexer::IsBlank(p.stringVal)) return MakeRef(L, p.stringVal);
    if (!p.arrObj.empty()) return array();
    if (p.enumVal != -1) return MakeRef(L, static_cast<int>(p.enumVal));
    return {};
}

void EasyLuaEnv::PushParamImpl(const EasyLuaParam* param) {
    if (!param) {
        Engine::Debug::LogError("error: try push null parameter to lua");
        return;
    }
    if (!mTable) return;
    LuaRef v = CastParam(*param);
    if (v.IsNil()) return;  // nothing is stored for an unset value
    mTable.Set(param->name, v);
}

}  // namespace EasyLua
