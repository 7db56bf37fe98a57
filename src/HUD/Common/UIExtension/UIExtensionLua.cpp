/*
 * Makes the UI extension components known to two systems: one function gives TypeInfo their names,
 * bases and fields, the other binds classes, properties and methods to a Lua state. The two lists
 * are separate, so a new field must be added to each one that should see it. Registration runs
 * once per process, while publishing works on the state it is handed. Object lists cross to
 * scripts as raw pointer lists, converted by Raw and Refs.
 */
#include "UIExtensionLua.h"

#include <mutex>

#include "CircleUI.h"
#include "InvertMask.h"
#include "ShapeImage.h"
#include "ShapeText.h"
#include "TextSpacing.h"
#include "UIChangeEffStencil.h"
#include "HUD/Common/UIExtension/RedDotInfo.h"
#include "HUD/Common/UIExtension/TarvikDropdown.h"
#include "HUD/Common/UIExtension/ToggleActive.h"
#include "HUD/Common/UIExtension/ToggleColors.h"
#include "HUD/Common/UIExtension/ToggleDisable.h"
#include "HUD/Common/UIExtension/UIComponentExtension.h"
#include "HUD/Common/UIExtension/UIExtensionCb.h"
#include "HUD/Common/UIExtension/UIInputfieldHider.h"
#include "HUD/Common/UIExtension/UITool.h"
#include "platform/anim/Animation.h"
#include "platform/anim/TweenAnimation.h"
#include "platform/skeleton/SkeletonGraphic.h"
#include "platform/ui/Button.h"
#include "platform/ui/Toggle.h"
#include "platform/core/TypeInfo.h"
#include "platform/ui/UITypes.h"

using namespace Engine;
namespace L = Engine::Lua;

// call_once makes repeated calls harmless, also from several threads: later callers wait until the
// first has finished and then return.
void RegisterUIExtensionTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The platform UI types go first, since types below name Image and Graphic as their bases.
        RegisterUITypes();
        // The strings are the lookup names, independent of the C++ identifiers. Renaming a member
        // leaves them as they are, while changing a string breaks data that uses the old name.
        TypeInfo::Register<TextSpacing, MonoBehaviour>("TextSpacing").Field("_textSpacing", &TextSpacing::_textSpacing);
        // Registration hands out plain member pointers; the script properties of the same names
        // also mark the vertices dirty.
        TypeInfo::Register<ShapeImage, Image>("ShapeImage")
            .Field("shearX", &ShapeImage::shearX)
            .Field("shearY", &ShapeImage::shearY);
        TypeInfo::Register<ShapeText, MonoBehaviour>("ShapeText")
            .Field("perspectiveAngle", &ShapeText::perspectiveAngle)
            .Field("perspectiveDistance", &ShapeText::perspectiveDistance)
            .Field("perspectiveCenter", &ShapeText::perspectiveCenter)
            .Field("autoUpdate", &ShapeText::autoUpdate)
            .Field("showDebugGizmos", &ShapeText::showDebugGizmos);
        TypeInfo::Register<CircleUI, Graphic>("CircleUI")
            .Field("Radius", &CircleUI::Radius)
            .Field("Segments", &CircleUI::Segments);
        TypeInfo::Register<InvertMask, Image>("InvertMask");
        // materialID and the private record of switched materials are left out, so data can set
        // just the stencil values and the two target lists. PublishUIExtension has no entry for
        // this type.
        TypeInfo::Register<UIChangeEffStencil, MonoBehaviour>("UIChangeEffStencil")
            .Field("stencilID", &UIChangeEffStencil::stencilID)
            .Field("StencilOp", &UIChangeEffStencil::StencilOp)
            .Field("StencilComp", &UIChangeEffStencil::StencilComp)
            .Field("renderers", &UIChangeEffStencil::renderers)
            .Field("skeletonUiGraphics", &UIChangeEffStencil::skeletonUiGraphics);
        // Here the event member m_OnHide is registered; the script property onHide works on a
        // different member, mOnHideScript.
        TypeInfo::Register<TarvikDropdown, RichTextDropdown>("TarvikDropdown").Field("m_OnHide", &TarvikDropdown::m_OnHide);
        TypeInfo::Register<RedDotInfo, MonoBehaviour>("RedDotInfo")
            .Field("tree", &RedDotInfo::tree)
            .Field("parent", &RedDotInfo::parent)
            .Field("node", &RedDotInfo::node);
        TypeInfo::Register<ToggleActive, MonoBehaviour>("ToggleActive")
            .Field("activeWhenSelectedGos", &ToggleActive::activeWhenSelectedGos)
            .Field("inactiveWhenSelectedGos", &ToggleActive::inactiveWhenSelectedGos);
        TypeInfo::Register<ToggleColors, MonoBehaviour>("ToggleColors")
            .Field("targets", &ToggleColors::targets)
            .Field("selectedColor", &ToggleColors::selectedColor)
            .Field("unselectedColor", &ToggleColors::unselectedColor);
        // No fields are registered, so `value`, which scripts can reach, has no name here.
        TypeInfo::Register<ToggleDisable, MonoBehaviour>("ToggleDisable");
        TypeInfo::Register<UIInputfieldHider, MonoBehaviour>("UIInputfieldHider")
            .Field("mHideKeyoardOnEnter", &UIInputfieldHider::mHideKeyoardOnEnter);
        // mCbs is not registered: it holds live Lua tables and functions, which exist only at run
        // time.
        TypeInfo::Register<UIExtensionCb, MonoBehaviour>("UIExtensionCb");
    });
}

namespace {

// Unwraps each Ref with get(), keeping order and length. A Ref that yields null stays in its slot
// as a null pointer, so indexes still match the source list.
template <class T>
std::vector<T*> Raw(const std::vector<Ref<T>>& v) {
    std::vector<T*> out;
    for (const auto& r : v) out.push_back(r.get());
    return out;
}

// The inverse of Raw: pointers are wrapped one by one, nulls and duplicates included, so a list of
// three gives three Refs.
template <class T>
std::vector<Ref<T>> Refs(const std::vector<T*>& v) {
    std::vector<Ref<T>> out;
    for (T* p : v) out.emplace_back(p);
    return out;
}

}  // namespace

// Binds into the given state alone, so another Lua state needs its own call. Base names the C++
// parent whose members the script class inherits.
void PublishUIExtension(L::LuaState& lua) {
    L::Class<TextSpacing>(lua, "TextSpacing").Base<MonoBehaviour>().Field("_textSpacing", &TextSpacing::_textSpacing);
    // The setters store the value and then mark the vertices dirty; without that, the mesh already
    // built would keep the old shear until something else dirtied it.
    L::Class<ShapeImage>(lua, "ShapeImage")
        .Base<Image>()
        .Property("shearX", [](const ShapeImage& i) { return i.shearX; },
                  [](ShapeImage& i, float v) { i.shearX = v; i.SetVerticesDirty(); })
        .Property("shearY", [](const ShapeImage& i) { return i.shearY; },
                  [](ShapeImage& i, float v) { i.shearY = v; i.SetVerticesDirty(); });
    // These bindings go through ShapeText's own getters and setters instead of its fields, so
    // whatever a setter does beyond storing also happens for scripts.
    L::Class<ShapeText>(lua, "ShapeText")
        .Base<MonoBehaviour>()
        .Method("GetPerspectiveAngle", &ShapeText::GetPerspectiveAngle)
        .Method("SetPerspectiveAngle", &ShapeText::SetPerspectiveAngle)
        .Method("GetPerspectiveDistance", &ShapeText::GetPerspectiveDistance)
        .Method("SetPerspectiveDistance", &ShapeText::SetPerspectiveDistance)
        .Method("GetPerspectiveCenter", &ShapeText::GetPerspectiveCenter)
        .Method("SetPerspectiveCenter", &ShapeText::SetPerspectiveCenter)
        .Method("GetAutoUpdate", &ShapeText::GetAutoUpdate)
        .Method("SetAutoUpdate", &ShapeText::SetAutoUpdate)
        .Method("GetShowDebugGizmos", &ShapeText::GetShowDebugGizmos)
        .Method("SetShowDebugGizmos", &ShapeText::SetShowDebugGizmos)
        .Method("UpdateText", &ShapeText::UpdateText)
        .Method("ResetToOriginal", &ShapeText::ResetToOriginal);
    // Radius and Segments follow the shear pattern: a script write is stored and then triggers a
    // vertex rebuild. A plain Field would only store it.
    L::Class<CircleUI>(lua, "CircleUI")
        .Base<Graphic>()
        .Property("Radius", [](const CircleUI& c) { return c.Radius; },
                  [](CircleUI& c, float v) { c.Radius = v; c.SetVerticesDirty(); })
        .Property("Segments", [](const CircleUI& c) { return c.Segments; },
                  [](CircleUI& c, int v) { c.Segments = v; c.SetVerticesDirty(); });
    L::Class<InvertMask>(lua, "InvertMask").Base<Image>();

    // Reading onHide gives back the stored script function. Writing goes through SetOnHideScript
    // instead of the member, and the function is taken by value and moved to avoid another copy of
    // the Lua reference.
    L::Class<TarvikDropdown>(lua, "TarvikDropdown")
        .Base<RichTextDropdown>()
        .Property("onHide", [](const TarvikDropdown& d) { return d.mOnHideScript; },
                  [](TarvikDropdown& d, L::LuaFunction f) { d.SetOnHideScript(std::move(f)); });
    L::Class<RedDotInfo>(lua, "RedDotInfo")
        .Base<MonoBehaviour>()
        .Field("tree", &RedDotInfo::tree)
        .Field("parent", &RedDotInfo::parent)
        .Field("node", &RedDotInfo::node);
    // The lists are exchanged as copies. Changing a list read from activeWhenSelectedGos does not
    // alter the component; a script has to assign the whole list back, which replaces the old one.
    // Assigning does not call OnToggleValueChanged, which is published for scripts to call
    // themselves.
    L::Class<ToggleActive>(lua, "ToggleActive")
        .Base<MonoBehaviour>()
        .Property("activeWhenSelectedGos", [](const ToggleActive& t) { return Raw(t.activeWhenSelectedGos); },
                  [](ToggleActive& t, std::vector<GameObject*> v) { t.activeWhenSelectedGos = Refs(v); })
        .Property("inactiveWhenSelectedGos", [](const ToggleActive& t) { return Raw(t.inactiveWhenSelectedGos); },
                  [](ToggleActive& t, std::vector<GameObject*> v) { t.inactiveWhenSelectedGos = Refs(v); })
        .Method("OnToggleValueChanged", &ToggleActive::OnToggleValueChanged);
    // `targets` follows the same copy-and-assign rule, while the two colors are plain fields. None
    // of these writes calls OnToggleValueChanged.
    L::Class<ToggleColors>(lua, "ToggleColors")
        .Base<MonoBehaviour>()
        .Property("targets", [](const ToggleColors& t) { return Raw(t.targets); },
                  [](ToggleColors& t, std::vector<Graphic*> v) { t.targets = Refs(v); })
        .Field("selectedColor", &ToggleColors::selectedColor)
        .Field("unselectedColor", &ToggleColors::unselectedColor)
        .Method("OnToggleValueChanged", &ToggleColors::OnToggleValueChanged);
    L::Class<ToggleDisable>(lua, "ToggleDisable").Base<MonoBehaviour>().Field("value", &ToggleDisable::value);
    L::Class<UIInputfieldHider>(lua, "UIInputfieldHider")
        .Base<MonoBehaviour>()
        .Field("mHideKeyoardOnEnter", &UIInputfieldHider::mHideKeyoardOnEnter);
    // Invoke takes variable arguments because each callback receives them after its own table:
    // cb:Invoke(1, 2) ends in fun(table, 1, 2). Add, Remove and Contains take the table first and
    // the function second.
    L::Class<UIExtensionCb>(lua, "UIExtensionCb")
        .Base<MonoBehaviour>()
        .Method("Add", &UIExtensionCb::Add)
        .Method("Remove", &UIExtensionCb::Remove)
        .Method("Contains", &UIExtensionCb::Contains)
        .Method("Invoke", [](UIExtensionCb& c, L::VarArgs args) { c.Invoke(args.values); });
    // Statics alone, with no base and no constructor: scripts call these on the class itself.
    L::Class<UITool>(lua, "UITool")
        .Static("CalculateChildrenBounds", &UITool::CalculateChildrenBounds)
        .Static("GetRectBounds", &UITool::GetRectBounds)
        .Static("ResetOrientation", &UITool::ResetOrientation)
        .Static("DrawRect", &UITool::DrawRect)
        .Static("DebugDrawRect", &UITool::DebugDrawRect)
        .Static("DrawBounds", &UITool::DrawBounds)
        .Static("IsPad", &UITool::IsPad);

    // Script extensions: clicks and tween edits as members of the controls, skeleton completes as statics.
    L::Class<AnimationClipState>(lua, "Engine.AnimationClipState")
        .Field("name", &AnimationClipState::name)
        .Field("time", &AnimationClipState::time)
        .Field("speed", &AnimationClipState::speed)
        .Field("weight", &AnimationClipState::weight)
        .Field("enabled", &AnimationClipState::enabled)
        .Property("length", &AnimationClipState::length);
    // The type of the object that AddComplete's listener passes to callbacks after their table.
    // The name is exposed as a read-only property, as it has a getter and no setter.
    L::Class<TrackEntry>(lua, "Engine.Skeleton.TrackEntry")
        .Property("name", [](const TrackEntry& e) { return e.name(); })
        .Field("trackIndex", &TrackEntry::trackIndex)
        .Field("loop", &TrackEntry::loop);
    // Declared ahead of the Extend<TweenAnimation> below, which adds the editing methods to this
    // class.
    L::Class<TweenAnimation>(lua, "Engine.TweenAnimation").Base<MonoBehaviour>();
    // These are static functions whose first parameter is the control, which becomes the receiver:
    // button:OnClick(fun, self) reaches OnClick(button, fun, self).
    L::Extend<Button>(lua)
        .Method("OnClick", &UIComponentExtension::OnClick)
        .Method("RemoveClick", &UIComponentExtension::RemoveClick);
    L::Extend<Animation>(lua).Method("GetAnimationState", &UIComponentExtension::GetAnimationState);
    L::Extend<TweenAnimation>(lua)
        .Method("ChangeValues", &UIComponentExtension::ChangeValues)
        .Method("ChangeStartValue", &UIComponentExtension::ChangeStartValue)
        .Method("ChangeEndValue", &UIComponentExtension::ChangeEndValue);
    // The same functions as statics, for scripts that pass the control themselves. Mind the
    // argument order: the click pair takes function then table, the complete pair takes table then
    // function.
    L::Class<UIComponentExtension>(lua, "UIComponentExtension")
        .Static("OnClick", &UIComponentExtension::OnClick)
        .Static("RemoveClick", &UIComponentExtension::RemoveClick)
        .Static("AddComplete", &UIComponentExtension::AddComplete)
        .Static("RemoveComplete", &UIComponentExtension::RemoveComplete)
        .Static("ChangeValues", &UIComponentExtension::ChangeValues)
        .Static("ChangeStartValue", &UIComponentExtension::ChangeStartValue)
        .Static("ChangeEndValue", &UIComponentExtension::ChangeEndValue)
        .Static("GetAnimationState", &UIComponentExtension::GetAnimationState)
        .Static("UIExtensionCbParamValid", &UIComponentExtension::UIExtensionCbParamValid);
}
