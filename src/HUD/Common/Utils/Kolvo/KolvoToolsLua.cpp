/*
 * Binds the slot-game helpers to scripts and describes the components to the type registry. These
 * are separate entry points: registration takes effect once per process, while publishing fills
 * the one Lua state it is given. Object lists reach scripts as copies, so editing one in a script
 * leaves the pool unchanged.
 */
#include "HUD/Common/Utils/Kolvo/KolvoToolsLua.h"

#include <mutex>
#include <optional>
#include <vector>

#include "BaseFrame/Common/SingletonLua.h"
#include "HUD/Common/Utils/Kolvo/KolvoSceneObjectPoolContain.h"
#include "HUD/Common/Utils/Kolvo/KolvoTools.h"
#include "HUD/Common/Utils/Kolvo/SlotBaseClick.h"
#include "platform/core/TypeInfo.h"
#include "platform/lua/Lua.h"

namespace Tarvik {

using Engine::GameObject;

namespace {

// Keeps the order but leaves out destroyed objects, so the count and positions can differ from the
// pool's own list.
std::vector<GameObject*> Live(const std::vector<Engine::Ref<GameObject>>& refs) {
    std::vector<GameObject*> out;
    for (const auto& r : refs)
        if (GameObject* go = r.get()) out.push_back(go);
    return out;
}

}  // namespace

void RegisterKolvoTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Runs first because the registrations below name MonoBehaviour as their base.
        Engine::RegisterCoreTypes();
        Engine::TypeInfo::Register<KolvoSceneObjectPoolContain, Engine::MonoBehaviour>("Tarvik.KolvoSceneObjectPoolContain")
            .Field("DefaultDLC", &KolvoSceneObjectPoolContain::DefaultDLC);
        Engine::TypeInfo::Register<Slot_Base_ClickScale, Engine::MonoBehaviour>("Tarvik.Slot_Base_ClickScale");
        // The component's Update schedules CloseThis through Invoke by this text, so the name and
        // the method must be changed together.
        Engine::TypeInfo::Register<Slot_Base::Slot_Base_ClickClose, Engine::MonoBehaviour>("Slot_Base.Slot_Base_ClickClose")
            .Method("CloseThis", &Slot_Base::Slot_Base_ClickClose::CloseThis);
    });
}

void PublishKolvoTools(Engine::Lua::LuaState& lua) {
    namespace L = Engine::Lua;
    L::Class<KolvoTools>(lua, "Tarvik.KolvoTools").Static("GetMonyString", &KolvoTools::GetMonyString);

    using Pool = KolvoSceneObjectPoolContain;
    // Both GetSceneObject overloads share one script name and differ in their first argument, a
    // number or a text. Lambdas are used because the address of an overloaded method would be
    // ambiguous.
    L::Class<Pool>(lua, "Tarvik.KolvoSceneObjectPoolContain")
        .Base<Engine::MonoBehaviour>()
        .Static("GetInstance", &Pool::GetInstance)
        .Field("DefaultDLC", &Pool::DefaultDLC)
        .Property("m_dicGOPool",
                  [](const Pool& p) {
                      // Built anew at each read, so a script should keep the table instead of
                      // reading the property in a loop. A key whose objects are all taken or
                      // destroyed still appears, with an empty list.
                      L::LuaTable t = L::LuaState::Current()->NewTable();
                      for (const auto& [key, list] : p.m_dicGOPool) t.Set(key, Live(list));
                      return t;
                  })
        .Method("GetSceneObject", [](Pool& p, int type, const std::string& key, bool bFind) { return p.GetSceneObject(type, key, bFind); })
        .Method("GetSceneObject",
                [](Pool& p, const std::string& key, GameObject* objPre, bool bFind) { return p.GetSceneObject(key, objPre, bFind); })
        .Method("ReturnSceneObject", &Pool::ReturnSceneObject)
        .Method("DestroySceneObject", &Pool::DestroySceneObject)
        .Method("CreatePoolObject", &Pool::CreatePoolObject)
        .Method("GetList",
                [](const Pool& p, GameObject* objPre) -> std::optional<std::vector<GameObject*>> {
                    const auto* list = p.GetList(objPre);
                    // Keeps a template that has no list apart from one whose instances have all
                    // been destroyed, which gives an empty list.
                    if (!list) return std::nullopt;
                    return Live(*list);
                })
        .Method("ClearList", &Pool::ClearList);
    PublishSingletonAccess<Pool>(lua, "KolvoSceneObjectPoolContain");

    // It declares no members of its own here, since it works through pointer events.
    L::Class<Slot_Base_ClickScale>(lua, "Tarvik.Slot_Base_ClickScale").Base<Engine::MonoBehaviour>();
    L::Class<Slot_Base::Slot_Base_ClickClose>(lua, "Slot_Base.Slot_Base_ClickClose")
        .Base<Engine::MonoBehaviour>()
        .Method("CloseThis", &Slot_Base::Slot_Base_ClickClose::CloseThis);
}

}  // namespace Tarvik
