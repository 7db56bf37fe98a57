/*
 * Publishes the engine's core object classes, and static functions of Debug, Application and Time,
 * to Lua scripts. RegisterEngineTypes is one run of chained Class<T> declarations that tie script
 * names to C++ members or lambdas, and a class used as a base is declared before the classes that
 * name it. Component lookups go through FindComponent; both it and AddComponent use TypeArg to
 * turn a type name or class table into a TypeInfo. Bad type arguments are reported as C++
 * exceptions, and coroutines started on a MonoBehaviour are passed to StartScriptCoroutine.
 */
#include "platform/lua/LuaEngineTypes.h"

#include "platform/core/Application.h"
#include "platform/core/Component.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeInfo.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/lua/Lua.h"

namespace Engine::Lua::detail {

namespace {
// The TypeInfo named by a type name ("Tarvik.Button" or "Button") or by a published class table.
const TypeInfo* TypeArg(lua_State* L, int idx) {
    // Testing the exact type keeps numbers out, which lua_isstring would accept as strings.
    if (lua_type(L, idx) == LUA_TSTRING) {
        const TypeInfo* t = TypeInfo::Find(lua_tostring(L, idx));
        if (!t) throw std::invalid_argument(std::string("unknown type ") + lua_tostring(L, idx));
        return t;
    }
    if (lua_istable(L, idx)) {
        ClassRegistry& reg = ClassRegistry::Of(L);
        // A class table carries no TypeInfo here, so it is found by identity: each known type's
        // published table is fetched from the registry and compared with the argument. The cost
        // grows with the number of types, while a name goes straight to TypeInfo::Find.
        for (const TypeInfo* t : TypeInfo::All()) {
            const ClassInfo* c = reg.Find(t->cppType());
            // Types that were never published to this Lua state have no class table to compare.
            if (!c) continue;
            lua_rawgeti(L, LUA_REGISTRYINDEX, c->classTableRef);
            // idx has to be an absolute index, as in the calls here, which pass 2. With -1 the
            // table just pushed would be compared with itself and the first published type would
            // match.
            const bool same = lua_rawequal(L, -1, idx);
            lua_pop(L, 1);
            if (same) return t;
        }
    }
    // Reached by arguments that are neither string nor table, and by tables that are not a
    // published class.
    throw ArgError(idx, "a type name or a published class expected");
}

// Returns the first component, in GetComponents order, that is an instance of the type, so naming
// a base type also finds derived components. No match gives null, while an unknown type name
// throws from TypeArg. The type is read from stack slot 2 because the object the method is called
// on sits in slot 1.
Component* FindComponent(GameObject& go, lua_State* L) {
    const TypeInfo* t = TypeArg(L, 2);
    for (Component* c : go.GetComponents<Component>())
        if (t->IsInstance(c)) return c;
    return nullptr;
}
}  // namespace

void RegisterEngineTypes(LuaState& state) {
    // Destroy has two overloads, so scripts can call it with or without a delay. These are static
    // functions that take the object as an ordinary argument.
    Class<Object>(state, "Engine.Object")
        .Property("name", &Object::name, [](Object& o, const std::string& n) { o.SetName(n); })
        .Method("GetInstanceID", &Object::GetInstanceID)
        .Method("ToString", &Object::ToString)
        .Static("Destroy", [](Object* o) { Object::Destroy(o); })
        .Static("Destroy", [](Object* o, float delay) { Object::Destroy(o, delay); })
        .Static("DestroyImmediate", [](Object* o) { Object::DestroyImmediate(o); })
        .Static("DontDestroyOnLoad", [](Object* o) { Object::DontDestroyOnLoad(o); });

    // activeSelf and activeInHierarchy have no setter; scripts change the active state through
    // SetActive.
    Class<GameObject>(state, "Engine.GameObject")
        .Base<Object>()
        .Ctor([] { return GameObject::Create(); })
        .Ctor([](const std::string& name) { return GameObject::Create(name); })
        .Static("Find", [](std::string_view name) { return GameObject::Find(name); })
        .Property("activeSelf", &GameObject::activeSelf)
        .Property("activeInHierarchy", &GameObject::activeInHierarchy)
        .Method("SetActive", &GameObject::SetActive)
        .Property("layer", &GameObject::layer, &GameObject::SetLayer)
        .Property("tag", &GameObject::tag, [](GameObject& g, const std::string& t) { g.SetTag(t); })
        .Property("transform", &GameObject::transform)
        .Method("CompareTag", &GameObject::CompareTag)
        // By type name or class table: go:GetComponent("Tarvik.Button"), go:GetComponent(Host.Tarvik.Button).
        .Method("GetComponent", [](GameObject& go, lua_State* L) { return FindComponent(go, L); })
        .Method("AddComponent", [](GameObject& go, lua_State* L) {
            const TypeInfo* t = TypeArg(L, 2);
            // Checked before AddTo so that a type which cannot be created this way gives the
            // script an error carrying its full name.
            if (!t->CanAdd()) throw std::invalid_argument(t->fullName() + " cannot be added by type");
            return t->AddTo(&go);
        });

    // GetComponent searches the whole GameObject, so calling it on one component can return a
    // sibling or the component itself.
    Class<Component>(state, "Engine.Component")
        .Base<Object>()
        .Property("gameObject", &Component::gameObject)
        .Property("transform", &Component::transform)
        .Property("tag", &Component::tag)
        .Method("CompareTag", &Component::CompareTag)
        .Method("GetComponent", [](Component& c, lua_State* L) { return FindComponent(*c.gameObject(), L); });

    Class<Behaviour>(state, "Engine.Behaviour")
        .Base<Component>()
        .Property("enabled", &Behaviour::enabled, &Behaviour::SetEnabled)
        .Property("isActiveAndEnabled", &Behaviour::isActiveAndEnabled);

    // StartCoroutine passes self as the owner, which ties the coroutine to this behaviour;
    // Host.StartCoroutine passes no owner.
    Class<MonoBehaviour>(state, "Engine.MonoBehaviour")
        .Base<Behaviour>()
        .Method("StartCoroutine", [](MonoBehaviour& self, lua_State* L, const LuaFunction& fn, VarArgs args) {
            return StartScriptCoroutine(LuaState::From(L), &self, fn, args);
        })
        .Method("StopAllCoroutines", &MonoBehaviour::StopAllCoroutines);

    // Assigning parent does the same as SetParent with one argument; the two-argument overload
    // lets the script choose the stays flag. childCount, root and lossyScale are read-only.
    Class<Transform>(state, "Engine.Transform")
        .Base<Component>()
        .Property("parent", &Transform::parent, [](Transform& t, Transform* p) { t.SetParent(p); })
        .Method("SetParent", [](Transform& t, Transform* p) { t.SetParent(p); })
        .Method("SetParent", [](Transform& t, Transform* p, bool stays) { t.SetParent(p, stays); })
        .Property("childCount", &Transform::childCount)
        .Method("GetChild", &Transform::GetChild)
        .Method("Find", &Transform::Find)
        .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
        .Method("SetSiblingIndex", &Transform::SetSiblingIndex)
        .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
        .Method("SetAsLastSibling", &Transform::SetAsLastSibling)
        .Method("IsChildOf", &Transform::IsChildOf)
        .Property("root", &Transform::root)
        .Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
        .Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation)
        .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles)
        .Property("localScale", &Transform::localScale, &Transform::SetLocalScale)
        .Property("position", &Transform::position, &Transform::SetPosition)
        .Property("rotation", &Transform::rotation, &Transform::SetRotation)
        .Property("lossyScale", &Transform::lossyScale)
        .Method("TransformPoint", &Transform::TransformPoint)
        .Method("InverseTransformPoint", &Transform::InverseTransformPoint);

    // rect has no setter; scripts change the anchors, position, size or pivot instead.
    Class<RectTransform>(state, "Engine.RectTransform")
        .Base<Transform>()
        .Property("anchorMin", &RectTransform::anchorMin, &RectTransform::SetAnchorMin)
        .Property("anchorMax", &RectTransform::anchorMax, &RectTransform::SetAnchorMax)
        .Property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition)
        .Property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::SetSizeDelta)
        .Property("pivot", &RectTransform::pivot, &RectTransform::SetPivot)
        .Property("rect", &RectTransform::rect);

    Class<Debug>(state, "Engine.Debug")
        .Static("Log", [](std::string m) { Debug::Log(m); })
        .Static("LogWarning", [](std::string m) { Debug::LogWarning(m); })
        .Static("LogError", [](std::string m) { Debug::LogError(m); });
    // platform is given as a name, so scripts compare it with a string and not with an enum
    // number.
    Class<Application>(state, "Engine.Application")
        .Static("Quit", [] { Application::Quit(); })
        .Static("Quit", [](int code) { Application::Quit(code); })
        .StaticProperty("isEditor", [] { return Application::isEditor(); })
        .StaticProperty("platform", [] { return std::string(RuntimePlatformName(Application::platform())); })
        .StaticProperty("persistentDataPath", [] { return Application::persistentDataPath(); });
    // The values change as the game runs, so each property is published as a function to call and
    // not as a number captured at registration.
    Class<Time>(state, "Engine.Time")
        .StaticProperty("time", [] { return Time::time(); })
        .StaticProperty("deltaTime", [] { return Time::deltaTime(); })
        .StaticProperty("realtimeSinceStartup", [] { return Time::realtimeSinceStartup(); })
        .StaticProperty("frameCount", [] { return Time::frameCount(); });
}

}  // namespace Engine::Lua::detail
