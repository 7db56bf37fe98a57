/*
 * Makes the two script-bound components known to the template registry and to scripts. Both lists
 * name the derived class after its base, and the registry list starts with the script host's own
 * types because LuaBehaviour derives from one of them.
 */
#include "HUD/Common/LuaBehaviour/LuaBehaviourTypes.h"

#include <mutex>

#include "HUD/Common/LuaBehaviour/LuaBehaviour.h"
#include "HUD/EasyLua/Src/EasyLuaTypes.h"
#include "platform/core/TypeInfo.h"

namespace Tarvik {

using namespace Engine::Lua;

void RegisterLuaBehaviourTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        EasyLua::RegisterEasyLuaTypes();
        Engine::TypeInfo::Register<LuaBehaviour, EasyLua::EasyBehaviour>("Tarvik.LuaBehaviour")
            .Method("OnButtonClick", &LuaBehaviour::OnButtonClick)
            .Method("OnToggleValueChange", &LuaBehaviour::OnToggleValueChange)
            .Method("OnScrollValueChanged", &LuaBehaviour::OnScrollValueChanged);
        // Adds no methods of its own; the UI handlers are declared on the base entry above.
        Engine::TypeInfo::Register<LuaUpdateBehaviour, LuaBehaviour>("Tarvik.LuaUpdateBehaviour");
    });
}

void PublishLuaBehaviour(LuaState& lua) {
    // "CallLua" takes a variable argument list, so it goes through CallLuaArgs instead of the C++
    // template. IsDestroy is given a getter only.
    Class<LuaBehaviour>(lua, "Tarvik.LuaBehaviour")
        .Base<EasyLua::EasyBehaviour>()
        .Method("CallLua", [](LuaBehaviour& b, const std::string& fn, VarArgs args) { b.CallLuaArgs(fn, args.values); })
        .Method("OnToggleValueChange", &LuaBehaviour::OnToggleValueChange)
        .Method("OnScrollValueChanged", &LuaBehaviour::OnScrollValueChanged)
        .Method("OnButtonClick", &LuaBehaviour::OnButtonClick)
        .Property("IsDestroy", [](const LuaBehaviour& b) { return b.IsDestroy; });
    Class<LuaUpdateBehaviour>(lua, "Tarvik.LuaUpdateBehaviour").Base<LuaBehaviour>();
}

}  // namespace Tarvik
