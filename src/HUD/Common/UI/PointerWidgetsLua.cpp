/*
 * Makes the pointer, sound and helper widgets known in two places: the engine's type registry and
 * a script state. Registration is process-wide and happens once; publishing writes into the state
 * it is given, so each new state needs its own call. The two lists of members differ on purpose of
 * use: the registry holds fields by name, while the script side also offers methods, computed
 * properties and some run-time values. Member names are plain strings in both, so renaming a C++
 * member does not rename what scripts or stored data look up.
 */
#include "HUD/Common/UI/PointerWidgetsLua.h"

#include <mutex>

#include "HUD/Common/LuaBehaviour/LuaBehaviourTypes.h"
#include "HUD/Common/UI/AutoScrollToggle.h"
#include "HUD/Common/UI/ButtonSound.h"
#include "HUD/Common/UI/ChannelSwitch.h"
#include "HUD/Common/UI/Clickable.h"
#include "HUD/Common/UI/ColorTintGraphicHelper.h"
#include "HUD/Common/UI/CustomCurve.h"
#include "HUD/Common/UI/EmptyComponent.h"
#include "HUD/Common/UI/Hoverable.h"
#include "HUD/Common/UI/PassThroughPointer.h"
#include "HUD/Common/UI/SoundButton.h"
#include "HUD/Common/UI/SoundToggle.h"
#include "HUD/Common/UI/TransformUtil.h"
#include "HUD/Common/UI/UIPolygonGraphicRaycast.h"
#include "platform/core/TypeInfo.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/render/Camera.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/UITypes.h"

using namespace Engine;
namespace L = Engine::Lua;

void RegisterPointerWidgetTypes() {
    static std::once_flag once;
    // Later calls return without doing anything, and concurrent callers wait for the first to
    // finish. If the body throws, the next call runs it again from the top.
    std::call_once(once, [] {
        // These go first because the registrations below name platform types such as Button,
        // Toggle and Image as their bases.
        Tarvik::RegisterLuaBehaviourTypes();
        RegisterUITypes();
        RegisterPhysics2DTypes();
        TypeInfo::Register<Clickable, MonoBehaviour>("Clickable")
            .Field("lua", &Clickable::lua)
            .Field("useDouble", &Clickable::useDouble)
            .Field("dobleInterval", &Clickable::dobleInterval)
            .Field("usePress", &Clickable::usePress)
            .Field("pressTime", &Clickable::pressTime);
        TypeInfo::Register<Hoverable, MonoBehaviour>("Hoverable").Field("lua", &Hoverable::lua);
        // The drag positions are left out here, since they are overwritten during each drag;
        // scripts can still reach them through the published class.
        TypeInfo::Register<PassThroughPointer, MonoBehaviour>("PassThroughPointer")
            .Field("passThroughGo", &PassThroughPointer::passThroughGo)
            .Field("horizontalThresold", &PassThroughPointer::horizontalThresold);
        TypeInfo::Register<AutoScrollToggle, MonoBehaviour>("AutoScrollToggle")
            .Field("scrollRect", &AutoScrollToggle::scrollRect)
            .Field("toggles", &AutoScrollToggle::toggles)
            .Field("moveSpeed", &AutoScrollToggle::moveSpeed);
        TypeInfo::Register<ColorTintGraphicHelper, MonoBehaviour>("ColorTintGraphicHelper")
            .Field("useSourceColors", &ColorTintGraphicHelper::useSourceColors)
            .Field("targetGraphic", &ColorTintGraphicHelper::targetGraphic);
        TypeInfo::Register<SoundButton, Button>("SoundButton")
            .Field("soundName", &SoundButton::soundName)
            .Field("isPlaySound", &SoundButton::isPlaySound)
            .Field("pressThrough", &SoundButton::pressThrough)
            .Field("extraColorTintGraphicHelpers", &SoundButton::extraColorTintGraphicHelpers);
        TypeInfo::Register<ButtonSound, MonoBehaviour>("ButtonSound")
            .Field("soundName", &ButtonSound::soundName)
            .Field("isPlaySound", &ButtonSound::isPlaySound);
        TypeInfo::Register<SoundToggle, Toggle>("SoundToggle")
            .Field("soundName", &SoundToggle::soundName)
            .Field("isPlaySound", &SoundToggle::isPlaySound);
        // Registers the stored member itself, whereas scripts go through the accessor pair
        // published as "PolygonCollider2D".
        TypeInfo::Register<UIPolygonGraphicRaycast, Image>("UIPolygonGraphicRaycast")
            .Field("mPolygonCollider2D", &UIPolygonGraphicRaycast::mPolygonCollider2D);
        TypeInfo::Register<ChannelSwitch, MonoBehaviour>("ChannelSwitch").Field("isOn", &ChannelSwitch::isOn);
        TypeInfo::Register<CustomCurve, MonoBehaviour>("CustomCurve");
        TypeInfo::Register<EmptyComponent, MonoBehaviour>("EmptyComponent");
    });
}

// Has no once-guard, unlike the registration above. Each Base call names the parent, which lets
// scripts use inherited members.
void PublishPointerWidgets(L::LuaState& lua) {
    L::Class<Clickable>(lua, "Clickable")
        .Base<MonoBehaviour>()
        .Field("lua", &Clickable::lua)
        .Field("useDouble", &Clickable::useDouble)
        .Field("dobleInterval", &Clickable::dobleInterval)
        .Field("usePress", &Clickable::usePress)
        .Field("pressTime", &Clickable::pressTime);
    L::Class<Hoverable>(lua, "Hoverable").Base<MonoBehaviour>().Field("lua", &Hoverable::lua);
    L::Class<PassThroughPointer>(lua, "PassThroughPointer")
        .Base<MonoBehaviour>()
        .Field("passThroughGo", &PassThroughPointer::passThroughGo)
        .Field("horizontalThresold", &PassThroughPointer::horizontalThresold)
        .Field("dragStartPos", &PassThroughPointer::dragStartPos)
        .Field("dragEndPos", &PassThroughPointer::dragEndPos);
    // `togglesPositionDic` has a getter only and returns a copy, so edits a script makes to it do
    // not reach the widget. The `toggles` field is in the registry but not offered here.
    L::Class<AutoScrollToggle>(lua, "AutoScrollToggle")
        .Base<MonoBehaviour>()
        .Field("scrollRect", &AutoScrollToggle::scrollRect)
        .Field("moveSpeed", &AutoScrollToggle::moveSpeed)
        .Field("currentIndex", &AutoScrollToggle::currentIndex)
        .Property("togglesPositionDic", [](const AutoScrollToggle& a) { return a.togglesPositionDic; })
        .Method("OnToggleValueChanged", &AutoScrollToggle::OnToggleValueChanged);
    L::Class<ColorTintGraphicHelper>(lua, "ColorTintGraphicHelper")
        .Base<MonoBehaviour>()
        .Field("useSourceColors", &ColorTintGraphicHelper::useSourceColors)
        .Field("targetGraphic", &ColorTintGraphicHelper::targetGraphic)
        .Method("StartColorTween", &ColorTintGraphicHelper::StartColorTween);
    L::Class<SoundButton>(lua, "SoundButton")
        .Base<Button>()
        .Field("soundName", &SoundButton::soundName)
        .Field("isPlaySound", &SoundButton::isPlaySound)
        .Field("pressThrough", &SoundButton::pressThrough)
        .Property("extraColorTintGraphicHelpers",
                  [](const SoundButton& b) {
                      // Builds a new list of plain pointers on each read. Adding to the returned
                      // list leaves the button unchanged; a script has to assign the whole list
                      // back.
                      std::vector<ColorTintGraphicHelper*> v;
                      for (auto& h : b.extraColorTintGraphicHelpers) v.push_back(h.get());
                      return v;
                  },
                  [](SoundButton& b, std::vector<ColorTintGraphicHelper*> v) {
                      // Replaces everything, so an empty list removes all helpers. Order,
                      // duplicates and null entries are carried over as given.
                      b.extraColorTintGraphicHelpers.clear();
                      for (auto* h : v) b.extraColorTintGraphicHelpers.emplace_back(h);
                  })
        .Method("OnPointerClick", [](SoundButton& b, PointerEventData* e) {
            // Lets scripts trigger a click without an event: a null pointer is replaced by a
            // default event that lives only for this call.
            PointerEventData none;
            b.OnPointerClick(e ? *e : none);
        });
    L::Class<ButtonSound>(lua, "ButtonSound")
        .Base<MonoBehaviour>()
        .Field("soundName", &ButtonSound::soundName)
        .Field("isPlaySound", &ButtonSound::isPlaySound)
        .Method("OnClick", &ButtonSound::OnClick);
    L::Class<SoundToggle>(lua, "SoundToggle")
        .Base<Toggle>()
        .Field("soundName", &SoundToggle::soundName)
        .Field("isPlaySound", &SoundToggle::isPlaySound)
        .Method("OnPointerClick", [](SoundToggle& t, PointerEventData* e) {
            // Same stand-by event as for SoundButton, because the C++ method takes a reference and
            // cannot receive null.
            PointerEventData none;
            t.OnPointerClick(e ? *e : none);
        });
    // Platform types carry the "Engine." prefix in their script names, while the widgets use bare
    // names. `points` is copied both ways, so moving one corner means reading the list, changing
    // it and assigning it back.
    L::Class<PolygonCollider2D>(lua, "Engine.PolygonCollider2D")
        .Base<Behaviour>()
        .Property("points", [](const PolygonCollider2D& c) { return c.points; },
                  [](PolygonCollider2D& c, std::vector<Vector2> p) { c.points = std::move(p); })
        .Method("OverlapPoint", &PolygonCollider2D::OverlapPoint);
    // Reading calls the accessor on a non-const widget and writing goes through the setter, so
    // neither touches the member directly.
    L::Class<UIPolygonGraphicRaycast>(lua, "UIPolygonGraphicRaycast")
        .Base<Image>()
        .Property("PolygonCollider2D", [](UIPolygonGraphicRaycast& u) { return u.PolygonCollider2D(); },
                  &UIPolygonGraphicRaycast::SetPolygonCollider2D)
        .Method("IsRaycastLocationValid", &UIPolygonGraphicRaycast::IsRaycastLocationValid);
    L::Class<ChannelSwitch>(lua, "ChannelSwitch").Base<MonoBehaviour>().Field("isOn", &ChannelSwitch::isOn);
    L::Class<AnimationCurve>(lua, "Engine.AnimationCurve")
        .Method("Evaluate", &AnimationCurve::Evaluate)
        .Property("length", &AnimationCurve::length);
    // Read-only for scripts: the getter returns a copy of the curves.
    L::Class<CustomCurve>(lua, "CustomCurve")
        .Base<MonoBehaviour>()
        .Property("curves", [](const CustomCurve& c) { return c.curves; });
    L::Class<EmptyComponent>(lua, "EmptyComponent").Base<MonoBehaviour>();
    // Only static functions are published, so scripts call them on the class and need no instance.
    L::Class<TransformUtil>(lua, "TransformUtil")
        .Static("GetWorldCorners", &TransformUtil::GetWorldCorners)
        .Static("RectTransformToBounds", &TransformUtil::RectTransformToBounds)
        .Static("MapRectTransformToScreenByCam", &TransformUtil::MapRectTransformToScreenByCam);
}
