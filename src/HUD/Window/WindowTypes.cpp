/*
 * Describes the window components to two consumers. RegisterWindowTypes enters classes, base
 * types, fields and enum numbers in the type registry, once per process; PublishWindow binds
 * largely the same classes to one Lua state. The two tables are written separately, so a new
 * field, enum member or class usually has to be added to both, under matching names. They meet at
 * ScriptFields: the classes that call it are those registered with Script-flagged fields. Small
 * lambdas adapt members whose signature does not suit a script, by unwrapping references, fixing
 * the argument list or copying a container.
 */
#include "HUD/Window/WindowTypes.h"

#include <mutex>

#include "BaseFrame/Common/SingletonLua.h"
#include "HUD/Common/LuaBehaviour/LuaBehaviourTypes.h"
#include "HUD/Window/ChildAutoSorter.h"
#include "HUD/Window/ChildIncrementSorter.h"
#include "HUD/Window/LayerManager.h"
#include "HUD/Window/WindowChildSorter.h"
#include "HUD/Window/WindowManager.h"
#include "HUD/Window/WindowSorter.h"
#include "platform/anim/AnimTypes.h"
#include "platform/anim/Animation.h"
#include "platform/anim/AnimationClip.h"
#include "platform/anim/TweenAnimation.h"
#include "platform/core/TypeInfo.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "platform/render/SortingGroup.h"
#include "platform/render/SpriteMask.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/UITypes.h"

namespace Tarvik {

using Engine::FieldFlag;
using Engine::TypeInfo;

// call_once makes repeated and concurrent calls harmless: later callers wait until the first run
// is done and then skip it. If a registration throws, the flag stays unset and the next call
// starts the whole list again. The Lua behaviour, UI and animation types go in first because the
// entries below build on them; BaseWindow, for one, names LuaBehaviour as its base.
void RegisterWindowTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterLuaBehaviourTypes();
        Engine::RegisterUITypes();
        Engine::RegisterAnimTypes();
        // Authored marks a value set in a template, Script one that scripts may reach. Fields with
        // A alone are kept from direct script access: mBlockBehind, needBG and transprentBG reach
        // Lua through getter-only properties in PublishWindows, while clickHide and hideLobby have
        // no binding there. Fields with S alone, such as goBG, are run-time state and not template
        // settings.
        constexpr FieldFlag AS = FieldFlag::Authored | FieldFlag::Script;
        constexpr FieldFlag A = FieldFlag::Authored;
        constexpr FieldFlag S = FieldFlag::Script;
        // The numbers are typed by hand here, while PublishWindows names the enumerators
        // themselves. After a renumbering of the enum the script side follows by itself, but this
        // list has to be edited to agree.
        TypeInfo::RegisterEnum<EWindowType>(
            "EWindowType", {{"Lowest", 0}, {"Bottom", 1}, {"Low", 2}, {"Normal", 3}, {"High", 4}, {"Above", 5},
                            {"Top", 6}, {"Topmost", 7}, {"BlackScreen", 8}, {"VersionUpdate", 9}, {"End", 10}});
        // This name carries the namespace and EWindowType does not. PublishWindows spells both the
        // same way, so a change to either string has to be made in both places.
        TypeInfo::RegisterEnum<EWindowTag>("Tarvik.EWindowTag",
                                           {{"None", 0}, {"Voice", 1}, {"VoiceGame", 2}, {"NotANormalWindow", 3}});
        // Registered without a base, as a plain value and not a component, and ahead of
        // BaseWindow, which has a waitComp field.
        TypeInfo::Register<WaitComp>("Tarvik.WaitComp")
            .Field("waitArea", &WaitComp::waitArea, AS)
            .Field("waitNeedBg", &WaitComp::waitNeedBg, AS);
        // Each string repeats the member's own spelling, transprentBG included, so correcting one
        // in passing changes the name by which the field is looked up. The enter, hide and audio
        // settings come as a switch plus its data, such as needEnterAnim with enterAnimClip, and
        // both halves need the same flags to be usable from templates and scripts alike.
        TypeInfo::Register<BaseWindow, LuaBehaviour>("Tarvik.BaseWindow")
            .Field("windowType", &BaseWindow::windowType, AS)
            .Field("mBlockBehind", &BaseWindow::mBlockBehind, A)
            .Field("needWait", &BaseWindow::needWait, AS)
            .Field("waitComp", &BaseWindow::waitComp, AS)
            .Field("needBG", &BaseWindow::needBG, A)
            .Field("transprentBG", &BaseWindow::transprentBG, A)
            .Field("clickHide", &BaseWindow::clickHide, A)
            .Field("hideLobby", &BaseWindow::hideLobby, A)
            .Field("tag", &BaseWindow::tag, AS)
            .Field("goBG", &BaseWindow::goBG, S)
            .Field("needEnterAnim", &BaseWindow::needEnterAnim, AS)
            .Field("enterAnimClip", &BaseWindow::enterAnimClip, AS)
            .Field("needHideAnim", &BaseWindow::needHideAnim, AS)
            .Field("hideAnimClip", &BaseWindow::hideAnimClip, AS)
            .Field("useEnterTween", &BaseWindow::useEnterTween, AS)
            .Field("enterTween", &BaseWindow::enterTween, AS)
            .Field("useHideTween", &BaseWindow::useHideTween, AS)
            .Field("hideTween", &BaseWindow::hideTween, AS)
            .Field("useShowAudio", &BaseWindow::useShowAudio, AS)
            .Field("useOtherShowAudio", &BaseWindow::useOtherShowAudio, AS)
            .Field("otherShowAudio", &BaseWindow::otherShowAudio, AS)
            .Field("useHideAudio", &BaseWindow::useHideAudio, AS)
            .Field("useOtherHideAudio", &BaseWindow::useOtherHideAudio, AS)
            .Field("otherHideAudio", &BaseWindow::otherHideAudio, AS);
        TypeInfo::Register<BaseUpdateWindow, BaseWindow>("Tarvik.BaseUpdateWindow");
        // curRootDepth lacks the Authored flag because it is worked out while windows are stacked;
        // a template has no say in it.
        TypeInfo::Register<WindowChildSorter, Engine::MonoBehaviour>("Tarvik.WindowChildSorter")
            .Field("curRootDepth", &WindowChildSorter::curRootDepth, S);
        TypeInfo::Register<ChildAutoSorter, Engine::MonoBehaviour>("Tarvik.ChildAutoSorter");
        // Only orderOffset is authored. isFreezed and BaseOrder are live state that scripts can
        // reach but templates do not carry.
        TypeInfo::Register<ChildIncrementSorter, Engine::MonoBehaviour>("Tarvik.ChildIncrementSorter")
            .Field("orderOffset", &ChildIncrementSorter::orderOffset, AS)
            .Field("isFreezed", &ChildIncrementSorter::isFreezed, S)
            .Field("BaseOrder", &ChildIncrementSorter::BaseOrder, S);
        // This entry and the next two list no fields: they make the component known by name and
        // base, with nothing to author. Their bindings below accordingly leave out ScriptFields.
        TypeInfo::Register<WindowSorter, Engine::MonoBehaviour>("Tarvik.WindowSorter");
        TypeInfo::Register<WindowLoader, Engine::MonoBehaviour>("Tarvik.WindowLoader");
        TypeInfo::Register<LayerManager, Engine::MonoBehaviour>("LayerManager");
        // The camera, shaders and base canvas come from the template; texture and isBlur change at
        // run time and are therefore open to scripts only.
        TypeInfo::Register<WindowManager, Engine::MonoBehaviour>("WindowManager")
            .Field("windowCamera", &WindowManager::windowCamera, AS)
            .Field("texture", &WindowManager::texture, S)
            .Field("m_BlurShader", &WindowManager::m_BlurShader, AS)
            .Field("m_CopyShader", &WindowManager::m_CopyShader, AS)
            .Field("uiBaseCanvas", &WindowManager::uiBaseCanvas, AS)
            .Field("isBlur", &WindowManager::isBlur, S);
    });
}

namespace {

using namespace Engine::Lua;
using LuaCb = std::function<void(LuaTable)>;

// Binds the depth-sorting classes. Orderable is the one class here with a constructor, so scripts
// can create one and set its originOrder; the others are components and are only reached through
// existing objects.
void PublishSorters(LuaState& lua) {
    Class<Orderable>(lua, "Tarvik.Orderable").Ctor<>().Field("originOrder", &Orderable::originOrder);
    // The four SetDepth functions for renderers, canvases, groups and masks are static, so they
    // are called on the class and not on a sorter. mIncrementSorters is a second name for
    // IncrementSorters: both use the same accessor, and a change to one entry should be made to
    // the other.
    Class<WindowChildSorter>(lua, "Tarvik.WindowChildSorter")
        .Base<Engine::MonoBehaviour>()
        .ScriptFields()
        .Method("IsCulled", &WindowChildSorter::IsCulled)
        .Method("Cull", &WindowChildSorter::Cull)
        .Method("GetRootDepth", &WindowChildSorter::GetRootDepth)
        .Method("SetDepth", &WindowChildSorter::SetDepth)
        .Method("SetDepthIncrement", &WindowChildSorter::SetDepthIncrement)
        .Method("LoadChildSorter", &WindowChildSorter::LoadChildSorter)
        .Method("UnloadChildSorter", &WindowChildSorter::UnloadChildSorter)
        .Method("LoadOrderables", &WindowChildSorter::LoadOrderables)
        .Method("LoadCanvas", &WindowChildSorter::LoadCanvas)
        .Method("LoadSortGroup", &WindowChildSorter::LoadSortGroup)
        .Method("LoadSpriteMask", &WindowChildSorter::LoadSpriteMask)
        .Method("LoadRenderer", &WindowChildSorter::LoadRenderer)
        .Static("SetDepthRenderer", &WindowChildSorter::SetDepthRenderer)
        .Static("SetDepthCanvas", &WindowChildSorter::SetDepthCanvas)
        .Static("SetDepthSortGroup", &WindowChildSorter::SetDepthSortGroup)
        .Static("SetDepthSpriteMask", &WindowChildSorter::SetDepthSpriteMask)
        .Property("Canvases", &WindowChildSorter::Canvases)
        .Property("SortingGroups", &WindowChildSorter::SortingGroups)
        .Property("SpriteMasks", &WindowChildSorter::SpriteMasks)
        .Property("IncrementSorters", &WindowChildSorter::IncrementSorters)
        .Property("Renderers", &WindowChildSorter::Renderers)
        .Property("ChildSorters", &WindowChildSorter::ChildSorters)
        .Property("mIncrementSorters", &WindowChildSorter::IncrementSorters);
    Class<ChildAutoSorter>(lua, "Tarvik.ChildAutoSorter")
        .Base<Engine::MonoBehaviour>()
        .Method("GetChildSorter", &ChildAutoSorter::GetChildSorter)
        .Method("SortSelf", &ChildAutoSorter::SortSelf);
    Class<ChildIncrementSorter>(lua, "Tarvik.ChildIncrementSorter")
        .Base<Engine::MonoBehaviour>()
        .ScriptFields()
        .Method("SetTreeStructFreezed", &ChildIncrementSorter::SetTreeStructFreezed)
        .Method("BuildTreeAndLoadOrder", &ChildIncrementSorter::BuildTreeAndLoadOrder)
        .Static("SetDepth", &ChildIncrementSorter::SetDepth)
        .Method("LoadOrderable", &ChildIncrementSorter::LoadOrderable)
        .Method("LoadIncCanvas", &ChildIncrementSorter::LoadIncCanvas)
        .Method("LoadIncSorts", &ChildIncrementSorter::LoadIncSorts)
        .Method("LoadIncMasks", &ChildIncrementSorter::LoadIncMasks);
    Class<WindowSorter>(lua, "Tarvik.WindowSorter")
        .Base<Engine::MonoBehaviour>()
        .Method("GetWindowStack", [](WindowSorter& s, EWindowType t) {
            // Scripts get a fresh list of pointers, bottom window first, so adding to or removing
            // from it leaves the real stack alone; PushWindow and PopWindow are the way to change
            // that.
            std::vector<BaseWindow*> out;
            // Asking for a type that has no stack yet creates an empty one. Even a read from a
            // script can therefore fix that type's place in the creation order which
            // GetActiveWindows follows.
            for (const auto& r : s.GetWindowStack(t))
                if (r) out.push_back(r.get());
            return out;
        })
        .Method("PushWindow", &WindowSorter::PushWindow)
        .Method("PopWindow", &WindowSorter::PopWindow)
        .Method("SortWindow", &WindowSorter::SortWindow)
        .Method("ReverseSortWindow", &WindowSorter::ReverseSortWindow)
        .Method("GetActiveWindows", &WindowSorter::GetActiveWindows)
        .Method("GetWindowLayer", &WindowSorter::GetWindowLayer)
        .Method("SetWindowLayer", &WindowSorter::SetWindowLayer);
    Class<LayerManager>(lua, "LayerManager").Base<Engine::MonoBehaviour>().Method("GetLayer", &LayerManager::GetLayer);
}

// Binds the enums, the window classes, the two async results and the loader. BaseWindow comes
// before BaseUpdateWindow, which names it as base.
void PublishWindows(LuaState& lua) {
    Enum<EWindowType>(lua, "EWindowType")
        .Value("Lowest", EWindowType::Lowest).Value("Bottom", EWindowType::Bottom).Value("Low", EWindowType::Low)
        .Value("Normal", EWindowType::Normal).Value("High", EWindowType::High).Value("Above", EWindowType::Above)
        .Value("Top", EWindowType::Top).Value("Topmost", EWindowType::Topmost)
        .Value("BlackScreen", EWindowType::BlackScreen).Value("VersionUpdate", EWindowType::VersionUpdate)
        .Value("End", EWindowType::End);
    Enum<EWindowTag>(lua, "Tarvik.EWindowTag")
        .Value("None", EWindowTag::None).Value("Voice", EWindowTag::Voice).Value("VoiceGame", EWindowTag::VoiceGame)
        .Value("NotANormalWindow", EWindowTag::NotANormalWindow);
    // Show and Hide are wrapped to give scripts a form without arguments or result. The Table
    // getter receives a const window but has to call a non-const member, hence the const_cast; do
    // not assume that reading Table leaves the window untouched. globleBG is held in a static
    // reference shared by all windows: the getter hands out the bare pointer and the setter wraps
    // the new one.
    Class<BaseWindow>(lua, "Tarvik.BaseWindow")
        .Base<LuaBehaviour>()
        .ScriptFields()
        .StaticProperty("globleBG", [] { return BaseWindow::globleBG.get(); },
                        [](Engine::GameObject* go) { BaseWindow::globleBG = Engine::Ref<Engine::GameObject>(go); })
        .StaticField("showAudio", &BaseWindow::showAudio)
        .StaticField("hideAudio", &BaseWindow::hideAudio)
        .Method("IsActive", &BaseWindow::IsActive)
        .Method("IsShowing", &BaseWindow::IsShowing)
        .Method("Show", [](BaseWindow& w) { w.Show(); })
        .Method("Hide", [](BaseWindow& w) { w.Hide(); })
        .Method("GetWindowRootSorter", &BaseWindow::GetWindowRootSorter)
        .Method("ShowBG", &BaseWindow::ShowBG)
        .Method("ShowLobbyBG", &BaseWindow::ShowLobbyBG)
        .Method("ShowWait", &BaseWindow::ShowWait)
        .Method("HideWait", &BaseWindow::HideWait)
        .Property("Table", [](const BaseWindow& w) { return const_cast<BaseWindow&>(w).Table(); })
        .Property("BlockBehind", &BaseWindow::BlockBehind)
        .Property("ShowPrecondition", [](const BaseWindow& w) { return w.GetShowPrecondition(); },
                  [](BaseWindow& w, bool v) { w.SetShowPrecondition(v); })
        .Property("NeedBG", &BaseWindow::NeedBG)
        .Property("TransprentBG", &BaseWindow::TransprentBG);
    Class<BaseUpdateWindow>(lua, "Tarvik.BaseUpdateWindow").Base<BaseWindow>();
    // A script waits while keepWaiting holds and then reads the result. window unwraps a reference
    // and may be null, so it needs a check before use.
    Class<AsyncGetWindow>(lua, "AsyncGetWindow")
        .Property("keepWaiting", &AsyncGetWindow::keepWaiting)
        .Property("Table", &AsyncGetWindow::Table)
        .Property("window", [](const AsyncGetWindow& a) { return a.window.get(); });
    // Offers the same three names as AsyncGetWindow, so script code can wait on either result in
    // the same way.
    Class<AsyncShowWindow>(lua, "AsyncShowWindow")
        .Property("keepWaiting", &AsyncShowWindow::keepWaiting)
        .Property("Table", &AsyncShowWindow::Table)
        .Property("window", [](const AsyncShowWindow& a) { return a.window.get(); });
    // GetWindowPath and GetRawWindowName are static and need no loader. The calls that take a DLC
    // name as well as a path live here; the manager's versions take the path alone.
    Class<WindowLoader>(lua, "Tarvik.WindowLoader")
        .Base<Engine::MonoBehaviour>()
        .Static("GetWindowPath", &WindowLoader::GetWindowPath)
        .Static("GetRawWindowName", &WindowLoader::GetRawWindowName)
        .Method("FindWindow", &WindowLoader::FindWindow)
        .Method("FindLuaWindow", &WindowLoader::FindLuaWindow)
        .Method("IsActiveWindow", &WindowLoader::IsActiveWindow)
        .Method("LoadWindowSync", &WindowLoader::LoadWindowSync)
        .Method("GetWindowSync", &WindowLoader::GetWindowSync)
        .Method("ShowWindowSync", &WindowLoader::ShowWindowSync)
        .Method("GetWindowAsync", [](WindowLoader& l, const std::string& dlc, const std::string& path) {
            // The lambda settles on the two-argument form, since a script call has to map to one
            // fixed C++ signature.
            return l.GetWindowAsync(dlc, path);
        })
        .Method("ShowWindowAsync", [](WindowLoader& l, const std::string& dlc, const std::string& path,
                                      std::function<void(BaseWindow*)> cb) { return l.ShowWindowAsync(dlc, path, cb); })
        .Method("CoGetWindowAsync", &WindowLoader::CoGetWindowAsync)
        .Method("CoShowWindowAsync", &WindowLoader::CoShowWindowAsync)
        .Method("HideWindow", &WindowLoader::HideWindow)
        .Method("HideWindowByTag", &WindowLoader::HideWindowByTag)
        .Method("AddToSorter", &WindowLoader::AddToSorter)
        .Method("SetWindowSorter", &WindowLoader::SetWindowSorter);
}

// LuaShowWindowAsync is entered twice. The lambda takes just the window name and leaves the other
// arguments to their C++ defaults, while the second entry binds the member with its full parameter
// list. A new parameter with a default changes the second form but not the first.
void PublishManager(LuaState& lua) {
    Class<WindowManager>(lua, "WindowManager")
        .Base<Engine::MonoBehaviour>()
        .ScriptFields()
        .StaticProperty("DefaultDLC", [] { return WindowManager::DefaultDLC(); })
        .Method("LuaShowWindowAsync", [](WindowManager& m, const std::string& n) { return m.LuaShowWindowAsync(n); })
        .Method("LuaShowWindowAsync", &WindowManager::LuaShowWindowAsync)
        .Method("LuaGetWindowAsync", &WindowManager::LuaGetWindowAsync)
        .Method("ShowWindowBlock", &WindowManager::ShowWindowBlock)
        .Method("GetWindowSync", &WindowManager::GetWindowSync)
        .Method("ShowWindowSync", &WindowManager::ShowWindowSync)
        .Method("GetWindowAsync", [](WindowManager& m, const std::string& path) { return m.GetWindowAsync(path); })
        .Method("ShowWindowAsync", [](WindowManager& m, const std::string& path, std::function<void(BaseWindow*)> cb) {
            // Keeps the callback as the last argument a script passes; anything beyond path and
            // callback is not open to Lua here.
            return m.ShowWindowAsync(path, cb);
        })
        .Method("FindWindow", &WindowManager::FindWindow)
        .Method("FindLuaWindow", &WindowManager::FindLuaWindow)
        .Method("IsActiveWindow", &WindowManager::IsActiveWindow)
        .Method("HideWindow", &WindowManager::HideWindow)
        .Method("HideWindowByTag", &WindowManager::HideWindowByTag)
        .Method("HideLastWindow", &WindowManager::HideLastWindow)
        .Method("AddLastWindow", &WindowManager::AddLastWindow)
        .Method("GetActiveWindows", &WindowManager::GetActiveWindows)
        .Method("PushWindow", &WindowManager::PushWindow)
        .Method("PopWindow", &WindowManager::PopWindow)
        .Method("ShowBlockWindow", &WindowManager::ShowBlockWindow)
        .Method("HideBlockWindow", &WindowManager::HideBlockWindow)
        .Method("IsBlockWindowOpen", &WindowManager::IsBlockWindowOpen)
        .Method("GetBlockWindowActive", &WindowManager::GetBlockWindowActive)
        .Method("GetLoader", &WindowManager::GetLoader)
        .Method("AddCopyScreenCommandBuffer", &WindowManager::AddCopyScreenCommandBuffer)
        .Method("RemoveCommandBuffer", &WindowManager::RemoveCommandBuffer);
    // Adds access to the single instance under the name the class was just published with, so the
    // two strings have to stay equal.
    PublishSingletonAccess<WindowManager>(lua, "WindowManager");
}

}  // namespace

// Has no once flag, unlike RegisterWindowTypes, because the bindings belong to the Lua state
// passed in and each new state needs its own. It does not register the type descriptors either;
// that is a separate call for the program's start-up code.
void PublishWindow(LuaState& lua) {
    PublishSorters(lua);
    PublishWindows(lua);
    PublishManager(lua);
}

}  // namespace Tarvik
