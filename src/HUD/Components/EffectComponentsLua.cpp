/*
 * Makes the alpha, colour and darkening components known to the engine's type information and to
 * Lua. The first function records type names, base classes and fields, once per process; the
 * second binds fields and also methods into the state it is given, each time it is called. Only
 * the Lua side carries methods, and the fields of each component are listed in both places, so a
 * new field needs an entry in each.
 */
#include "EffectComponentsLua.h"

#include <mutex>

#include "ObjectAlphaCtrl.h"
#include "ObjectAlphaCtrlPro.h"
#include "RendererColorChange.h"
#include "TarvikAlphaGroup.h"
#include "UISetDark.h"
#include "platform/core/TypeInfo.h"
#include "platform/ui/UITypes.h"

using namespace Engine;
namespace L = Engine::Lua;

void RegisterEffectComponentTypes() {
    static std::once_flag once;
    // Later calls return without doing anything, so several callers may each ask for the
    // registration. Callers arriving during the first run wait for it to finish.
    std::call_once(once, [] {
        RegisterUITypes();
        // Registered by name and base only: its alpha and colour are reached through the methods
        // bound for Lua below, not through fields.
        TypeInfo::Register<CanvasRenderer, Component>("Engine.CanvasRenderer");
        TypeInfo::Register<ObjectAlphaCtrl, MonoBehaviour>("ObjectAlphaCtrl").Field("alphaValue", &ObjectAlphaCtrl::alphaValue);
        TypeInfo::Register<ObjectAlphaCtrlPro, MonoBehaviour>("ObjectAlphaCtrlPro")
            .Field("alphaValue", &ObjectAlphaCtrlPro::alphaValue)
            .Field("includeChildren", &ObjectAlphaCtrlPro::includeChildren);
        // The names given here are string keys separate from the C++ members, so renaming a member
        // leaves the key as it was unless the string is edited too.
        TypeInfo::Register<TarvikAlphaGroup, MonoBehaviour>("TarvikAlphaGroup")
            .Field("alpha", &TarvikAlphaGroup::alpha)
            .Field("controlSpriteRenderer", &TarvikAlphaGroup::controlSpriteRenderer)
            .Field("controlCanvas", &TarvikAlphaGroup::controlCanvas)
            .Field("controlTmp", &TarvikAlphaGroup::controlTmp);
        TypeInfo::Register<RendererColorChange, MonoBehaviour>("RendererColorChange")
            .Field("alpha", &RendererColorChange::alpha);
        TypeInfo::Register<UISetDark, MonoBehaviour>("UISetDark")
            .Field("dark", &UISetDark::dark)
            .Field("darkV", &UISetDark::darkV);
    });
}

void PublishEffectComponents(L::LuaState& lua) {
    // The class name matches the one in the type information, prefix included, while the project's
    // own components carry no prefix in either list.
    L::Class<CanvasRenderer>(lua, "Engine.CanvasRenderer")
        .Base<Component>()
        .Method("GetAlpha", &CanvasRenderer::GetAlpha)
        .Method("SetAlpha", &CanvasRenderer::SetAlpha)
        .Method("GetColor", &CanvasRenderer::GetColor)
        .Method("SetColor", &CanvasRenderer::SetColor);
    // Besides the value itself, scripts can call the two Init methods, which the type information
    // does not list.
    L::Class<ObjectAlphaCtrl>(lua, "ObjectAlphaCtrl")
        .Base<MonoBehaviour>()
        .Field("alphaValue", &ObjectAlphaCtrl::alphaValue)
        .Method("InitParticleRenderers", &ObjectAlphaCtrl::InitParticleRenderers)
        .Method("InitSpriteRenderers", &ObjectAlphaCtrl::InitSpriteRenderers);
    // Scripts have two routes to the alpha: writing alphaValue directly or calling SetAlpha.
    L::Class<ObjectAlphaCtrlPro>(lua, "ObjectAlphaCtrlPro")
        .Base<MonoBehaviour>()
        .Field("alphaValue", &ObjectAlphaCtrlPro::alphaValue)
        .Field("includeChildren", &ObjectAlphaCtrlPro::includeChildren)
        .Method("SetAlpha", &ObjectAlphaCtrlPro::SetAlpha)
        .Method("RefreshRendererList", &ObjectAlphaCtrlPro::RefreshRendererList);
    // No methods are bound, so a script steers this component purely by writing its fields.
    L::Class<TarvikAlphaGroup>(lua, "TarvikAlphaGroup")
        .Base<MonoBehaviour>()
        .Field("alpha", &TarvikAlphaGroup::alpha)
        .Field("controlSpriteRenderer", &TarvikAlphaGroup::controlSpriteRenderer)
        .Field("controlCanvas", &TarvikAlphaGroup::controlCanvas)
        .Field("controlTmp", &TarvikAlphaGroup::controlTmp);
    L::Class<RendererColorChange>(lua, "RendererColorChange")
        .Base<MonoBehaviour>()
        .Field("alpha", &RendererColorChange::alpha)
        .Method("ReLoadRendererList", &RendererColorChange::ReLoadRendererList);
    // dark can be written as a field or changed through SetDark; the binding doesn't connect the
    // two, so a plain field write runs no code here.
    L::Class<UISetDark>(lua, "UISetDark")
        .Base<MonoBehaviour>()
        .Field("dark", &UISetDark::dark)
        .Field("darkV", &UISetDark::darkV)
        .Method("SetDark", &UISetDark::SetDark)
        .Method("TranColorToDark", &UISetDark::TranColorToDark);
}
