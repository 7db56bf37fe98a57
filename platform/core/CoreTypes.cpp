/*
 * Fills the type registry with the engine's own object types, each under its "Engine." name, so
 * that their listed properties and methods can be reached by name. Each base type is registered
 * before the types that name it as their base. The whole set is registered once per process,
 * however often the function is called.
 */
#include <mutex>

#include "platform/core/Transform.h"
#include "platform/core/TypeInfo.h"

namespace Engine {

void RegisterCoreTypes() {
    static std::once_flag once;
    // Threads that call at the same time wait until the first has finished, so none returns to a
    // half-filled registry.
    std::call_once(once, [] {
        TypeInfo::Register<Object>("Engine.Object");
        TypeInfo::Register<GameObject, Object>("Engine.GameObject").Method("SetActive", &GameObject::SetActive);
        TypeInfo::Register<Component, Object>("Engine.Component");
        // The enabled state is exposed twice: as a property with getter and setter, and as the
        // method SetEnabled, whose single bool parameter lets an event be bound to it.
        TypeInfo::Register<Behaviour, Component>("Engine.Behaviour")
            .Property("enabled", &Behaviour::enabled, &Behaviour::SetEnabled)
            .Method("SetEnabled", &Behaviour::SetEnabled);
        TypeInfo::Register<MonoBehaviour, Behaviour>("Engine.MonoBehaviour");
        // Transforms are written under "transform" in templates; these are for scripts.
        TypeInfo::Register<Transform, Component>("Engine.Transform")
            .Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
            .Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation)
            .Property("localScale", &Transform::localScale, &Transform::SetLocalScale)
            .Property("position", &Transform::position, &Transform::SetPosition)
            .Property("rotation", &Transform::rotation, &Transform::SetRotation);
        TypeInfo::Register<RectTransform, Transform>("Engine.RectTransform")
            .Property("anchorMin", &RectTransform::anchorMin, &RectTransform::SetAnchorMin)
            .Property("anchorMax", &RectTransform::anchorMax, &RectTransform::SetAnchorMax)
            .Property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition)
            .Property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::SetSizeDelta)
            .Property("pivot", &RectTransform::pivot, &RectTransform::SetPivot)
            .Property("offsetMin", &RectTransform::offsetMin, &RectTransform::SetOffsetMin)
            .Property("offsetMax", &RectTransform::offsetMax, &RectTransform::SetOffsetMax);
    });
}

}  // namespace Engine
