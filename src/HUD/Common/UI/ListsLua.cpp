/*
 * Makes the list, grid and handler classes known in two separate ways. RegisterListsTypes gives
 * the engine's type registry their names, bases, fields and callable methods, once per process.
 * PublishLists gives one Lua state the classes, with wrappers that fill in arguments a script
 * leaves out and turn Lua tables into C++ vectors. Small templates hold the parts that several
 * lists share. The two paths do not read each other, so a new member has to be added to each one
 * that needs it.
 */
#include "HUD/Common/UI/ListsLua.h"

#include <mutex>
#include <optional>

#include "HUD/Common/LuaBehaviour/LuaBehaviourTypes.h"
#include "HUD/Common/UI/CallLuaHandler.h"
#include "HUD/Common/UI/InfinityScrollView.h"
#include "HUD/Common/UI/LuaUpdateViewsHolder.h"
#include "HUD/Common/UI/LuaChatScrollView.h"
#include "HUD/Common/UI/LuaMultiTemplateList.h"
#include "HUD/Common/UI/GridInfinityScrollView.h"
#include "HUD/Common/UI/LocalizeScrollList.h"
#include "HUD/Common/UI/LuaGridList.h"
#include "BaseFrame/Localization/LocalizationTypes.h"
#include "platform/core/TypeInfo.h"
#include "platform/ui/UITypes.h"

using namespace Engine;
using namespace Engine::Lua;

namespace {

using OptBool = std::optional<bool>;

// Adds the BaseParams fields to the registration object it is given. B is a forwarding reference,
// so the result of TypeInfo::Register can be passed straight in, whether it is a temporary or a
// reference. Derived params types name BaseParams as their base and do not repeat these fields.
template <class B>
void ParamFields(B&& b) {
    b.Field("content", &BaseParams::content)
        .Field("viewport", &BaseParams::viewport)
        .Field("orientation", &BaseParams::orientation)
        .Field("reverse", &BaseParams::reverse)
        .Field("gravity", &BaseParams::gravity)
        .Field("spacing", &BaseParams::spacing)
        .Field("paddingStart", &BaseParams::paddingStart)
        .Field("paddingEnd", &BaseParams::paddingEnd)
        .Field("defaultItemSize", &BaseParams::defaultItemSize)
        .Field("itemTemplate", &BaseParams::itemTemplate)
        .Field("recycleBinCapacity", &BaseParams::recycleBinCapacity);
}

}  // namespace

// Does its work on the first call; later calls return at once, and a call made on another thread
// meanwhile waits until the first has finished. If the lambda throws, the once_flag stays unset
// and the next call tries again.
void RegisterListsTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        // These go first because entries below have fields of such types, for example the
        // LuaBehaviour references in ListItemHandle and ListScrollViewHandle.
        Tarvik::RegisterLuaBehaviourTypes();
        RegisterUITypes();
        // Pairs each enum name with its number. Lua gets no names from PublishFramework, only the
        // numbers, so a script reads a horizontal list's orientation as 1.
        TypeInfo::RegisterEnum<ListOrientation>("Engine.UI.ListOrientation", {{"Vertical", 0}, {"Horizontal", 1}});
        TypeInfo::RegisterEnum<ContentGravity>("Engine.UI.ContentGravity",
                                               {{"None", 0}, {"Start", 1}, {"Center", 2}, {"End", 3}});
        ParamFields(TypeInfo::Register<BaseParams>("Engine.UI.ListParams"));
        // Has no fields to add, but still needs an entry: it is the type of the Parameters field
        // registered for InfinityScrollView below.
        TypeInfo::Register<InfinityParams, BaseParams>("InfinityParams");
        TypeInfo::Register<ListAdapterBase, MonoBehaviour>("Engine.UI.ListAdapterBase");
        // The registered name is Parameters although the member is mParams. The chat,
        // multi-template and grid lists below do the same, so a list's settings are found under
        // one name.
        TypeInfo::Register<InfinityScrollView, ListAdapterBase>("InfinityScrollView")
            .Field("Parameters", &InfinityScrollView::mParams);
        TypeInfo::Register<LuaChatParams, BaseParams>("LuaChatParams");
        TypeInfo::Register<ListItemHandle, MonoBehaviour>("ListItemHandle").Field("mLua", &ListItemHandle::mLua);
        TypeInfo::Register<ListScrollViewHandle, MonoBehaviour>("ListScrollViewHandle")
            .Field("luaBehaviour", &ListScrollViewHandle::luaBehaviour);
        // OnPullReleased and HideGizmo are registered here and also published to Lua in
        // PublishChat, so they can be reached by name from both sides. LuaGridList below is
        // treated alike.
        TypeInfo::Register<LuaChatScrollView, ListAdapterBase>("LuaChatScrollView")
            .Field("Parameters", &LuaChatScrollView::mParams)
            .Field("handle", &LuaChatScrollView::handle)
            .Field("hideGizmo", &LuaChatScrollView::hideGizmo)
            .Method("OnPullReleased", &LuaChatScrollView::OnPullReleased)
            .Method("HideGizmo", &LuaChatScrollView::HideGizmo);
        // itemTemplates is registered here, while PublishMulti gives scripts only the number of
        // templates.
        TypeInfo::Register<LuaMultiTemplateListParams, BaseParams>("LuaMultiTemplateListParams")
            .Field("itemTemplates", &LuaMultiTemplateListParams::itemTemplates)
            .Field("OpenDebugLog", &LuaMultiTemplateListParams::OpenDebugLog);
        TypeInfo::Register<LuaMultiTemplateList, ListAdapterBase>("LuaMultiTemplateList")
            .Field("Parameters", &LuaMultiTemplateList::mParams)
            .Field("luaBehaviour", &LuaMultiTemplateList::luaBehaviour);
        // cellTemplate is known to the registry alone; the Lua class made in PublishGrids has
        // cellsPerGroup and cellSpacing but not the template.
        TypeInfo::Register<GridParams, BaseParams>("Engine.UI.GridParams")
            .Field("cellTemplate", &GridParams::cellTemplate)
            .Field("cellsPerGroup", &GridParams::cellsPerGroup)
            .Field("cellSpacing", &GridParams::cellSpacing);
        TypeInfo::Register<GridAdapterBase, ListAdapterBase>("Engine.UI.GridAdapterBase");
        TypeInfo::Register<GridInfinityScrollView, GridAdapterBase>("GridInfinityScrollView")
            .Field("Parameters", &GridInfinityScrollView::mParams);
        TypeInfo::Register<LuaGridParams, GridParams>("LuaGridParams")
            .Field("reverseCellGroupArrangement", &LuaGridParams::reverseCellGroupArrangement);
        TypeInfo::Register<LuaGridList, GridAdapterBase>("LuaGridList")
            .Field("Parameters", &LuaGridList::mParams)
            .Field("handle", &LuaGridList::handle)
            .Field("hideGizmo", &LuaGridList::hideGizmo)
            .Field("luaBehaviour", &LuaGridList::luaBehaviour)
            .Method("OnPullReleased", &LuaGridList::OnPullReleased)
            .Method("HideGizmo", &LuaGridList::HideGizmo);
        // Has to come before LocalizeScrollList, which names Tarvik::LocalizeObject as its base.
        Tarvik::RegisterLocalizationTypes();
        TypeInfo::Register<LocalizeScrollList, Tarvik::LocalizeObject>("LocalizeScrollList")
            .Field("ControlGravity", &LocalizeScrollList::ControlGravity);
        TypeInfo::Register<LuaUpdateViewsHolder, MonoBehaviour>("LuaUpdateViewsHolder")
            .Field("Actor", &LuaUpdateViewsHolder::Actor);
        // The registry gets the CallParam methods; Call and SafeCallLua are published to Lua only,
        // in PublishHandlers.
        TypeInfo::Register<CallLuaHandler, MonoBehaviour>("CallLuaHandler")
            .Field("actor", &CallLuaHandler::actor)
            .Field("luaCallbackName", &CallLuaHandler::luaCallbackName)
            .Method("CallParamString", &CallLuaHandler::CallParamString)
            .Method("CallParamInt", &CallLuaHandler::CallParamInt)
            .Method("CallParamFloat", &CallLuaHandler::CallParamFloat)
            .Method("CallParamBool", &CallLuaHandler::CallParamBool);
        TypeInfo::Register<ScrollViewOnValueChanged, MonoBehaviour>("ScrollViewOnValueChanged")
            .Field("luaScript", &ScrollViewOnValueChanged::luaScript)
            .Field("funcName", &ScrollViewOnValueChanged::funcName)
            .Method("OnValueChanged", &ScrollViewOnValueChanged::OnValueChanged)
            .Method("CallLua", &ScrollViewOnValueChanged::CallLua);
    });
}

namespace {

// A read/write property over a Ref<T> member: scripts see the object (null once destroyed) and set it.
template <class C, class O, class T>
C& RefProperty(C& cls, const char* name, Ref<T> O::*member) {
    // The lambdas copy the member pointer, since they live on in the Lua class after this function
    // has returned. Setting the property replaces the whole Ref with a new one. The class is
    // returned so that a chain can go on, as PublishHandlers does.
    return cls.Property(name, [member](const O& o) { return (o.*member).get(); },
                        [member](O& o, T* v) { o.*member = Ref<T>(v); });
}

// ChangeItemsCount(mode, count[, index[, endEdgeStationary[, keepVelocity]]]), the mode as a number.
template <class L>
void CountChangeMethod(Class<L>& cls) {
    // A script may stop after the count. The index then becomes -1, the same default that
    // InfinityScrollView declares, and both flags become false: (mode, 20) is passed on as (mode,
    // 20, -1, false, false).
    cls.Method("ChangeItemsCount", [](L& l, int mode, int n, std::optional<int> index, OptBool end, OptBool keep) {
        // The number is cast with no check here, so scripts have to pass one of the values of
        // ItemCountChangeMode.
        l.ChangeItemsCount(static_cast<ItemCountChangeMode>(mode), n, index.value_or(-1), end.value_or(false),
                           keep.value_or(false));
    });
}

// ScrollTo(i[, offset, pivot]) centred by default and SmoothScrollTo(i, duration[, offset, pivot]).
template <class L>
void ScrollMethods(Class<L>& cls) {
    // With these methods ScrollTo(7) uses 0.5 for offset and pivot, while the ScrollTo published
    // for ListAdapterBase uses 0 for both. The short SmoothScrollTo passes neither value, so the
    // defaults of L's own declaration apply.
    cls.Method("ScrollTo", [](L& l, int i) { return l.ScrollTo(i, 0.5f, 0.5f); })
        .Method("ScrollTo", [](L& l, int i, float off, float pivot) { return l.ScrollTo(i, off, pivot); })
        .Method("SmoothScrollTo", [](L& l, int i, float d) { return l.SmoothScrollTo(i, d); })
        .Method("SmoothScrollTo", [](L& l, int i, float d, float off, float pivot) { return l.SmoothScrollTo(i, d, off, pivot); });
}

// The removals of a model list kept by the list (l.Data()), each with its optional freezeContentEndEdge flag.
template <class L>
void RemoveMethods(Class<L>& cls) {
    // Each wrapper calls the model list behind l.Data() and not the adapter, so L must offer a
    // Data() with these methods; LuaMultiTemplateList and LuaGridList use this. A missing flag
    // counts as false: RemoveItems(2, 3) becomes RemoveItems(2, 3, false).
    cls.Method("RemoveOneFromStart", [](L& l, OptBool f) { l.Data().RemoveOneFromStart(f.value_or(false)); })
        .Method("RemoveOneFromEnd", [](L& l, OptBool f) { l.Data().RemoveOneFromEnd(f.value_or(false)); })
        .Method("RemoveOne", [](L& l, int i, OptBool f) { l.Data().RemoveOne(i, f.value_or(false)); })
        .Method("RemoveItemsFromStart", [](L& l, int n, OptBool f) { l.Data().RemoveItemsFromStart(n, f.value_or(false)); })
        .Method("RemoveItemsFromEnd", [](L& l, int n, OptBool f) { l.Data().RemoveItemsFromEnd(n, f.value_or(false)); })
        .Method("RemoveItems", [](L& l, int i, int n, OptBool f) { l.Data().RemoveItems(i, n, f.value_or(false)); })
        .Method("NotifyListChangedExternally", [](L& l, OptBool f) { l.Data().NotifyListChangedExternally(f.value_or(false)); });
}

// A list's models as scripts read them: Count and Get(i).
template <class M>
void PublishModelList(LuaState& lua, const char* model) {
    using D = ModelList<M>;
    // GenericName builds the Lua name from the model's name, which gives each model type a class
    // of its own. Get hands the index to At unchanged, with no shift from Lua's habit of counting
    // from 1.
    Class<D>(lua, GenericName("Engine.UI.ModelList", {model}))
        .Property("Count", &D::Count)
        .Method("Get", [](const D& d, int i) { return d.At(i); });
}

// Publishes what the lists have in common: params, item holder and adapter base. It has to run
// before the functions that name these classes in Base.
void PublishFramework(LuaState& lua) {
    auto params = Class<BaseParams>(lua, "Engine.UI.ListParams");
    RefProperty(params, "content", &BaseParams::content);
    RefProperty(params, "viewport", &BaseParams::viewport);
    RefProperty(params, "itemTemplate", &BaseParams::itemTemplate);
    // Both enums cross into Lua as plain numbers, cast each way. Setting gravity only stores the
    // value; UpdateContentPivotFromGravityType is published beside it as a step of its own.
    params.Property("orientation", [](const BaseParams& p) { return static_cast<int>(p.orientation); },
                    [](BaseParams& p, int v) { p.orientation = static_cast<ListOrientation>(v); })
        .Property("gravity", [](const BaseParams& p) { return static_cast<int>(p.gravity); },
                  [](BaseParams& p, int v) { p.gravity = static_cast<ContentGravity>(v); })
        .Field("reverse", &BaseParams::reverse)
        .Field("spacing", &BaseParams::spacing)
        .Field("paddingStart", &BaseParams::paddingStart)
        .Field("paddingEnd", &BaseParams::paddingEnd)
        .Field("defaultItemSize", &BaseParams::defaultItemSize)
        .Field("recycleBinCapacity", &BaseParams::recycleBinCapacity)
        .Method("UpdateContentPivotFromGravityType", &BaseParams::UpdateContentPivotFromGravityType);
    // Has no members of its own; through Base, scripts reach the fields of BaseParams on it.
    Class<InfinityParams>(lua, "InfinityParams").Base<BaseParams>();

    // These properties have getters and no setters, so a script can ask which item a holder shows
    // but cannot move it to another. Lists publish their own holder classes on top of this one.
    Class<BaseItemViewsHolder>(lua, "Engine.UI.BaseItemViewsHolder")
        .Base<Object>()
        .Property("ItemIndex", [](const BaseItemViewsHolder& h) { return h.ItemIndex; })
        .Property("root", [](const BaseItemViewsHolder& h) { return h.root.get(); })
        .Property("IsMarked", &BaseItemViewsHolder::IsMarked);

    // Parameters hands out the address of what the virtual Parameters() returns, so a script that
    // sets a field changes the list's own settings and not a copy. The lists' Lua classes name
    // this one as their base and get its methods from it.
    Class<ListAdapterBase>(lua, "Engine.UI.ListAdapterBase")
        .Base<MonoBehaviour>()
        .Property("Parameters", [](ListAdapterBase& l) { return &l.Parameters(); })
        .Property("IsInitialized", &ListAdapterBase::IsInitialized)
        .Method("GetItemsCount", &ListAdapterBase::GetItemsCount)
        .Method("VisibleItemsCount", &ListAdapterBase::VisibleItemsCount)
        .Method("GetItemViewsHolder", &ListAdapterBase::GetItemViewsHolder)
        .Method("GetItemViewsHolderIfVisible", &ListAdapterBase::GetItemViewsHolderIfVisible)
        .Method("CreatedHoldersCount", &ListAdapterBase::CreatedHoldersCount)
        .Method("BindsCount", &ListAdapterBase::BindsCount)
        .Method("RecycleBinCount", &ListAdapterBase::RecycleBinCount)
        .Method("GetContentSize", &ListAdapterBase::GetContentSize)
        .Method("GetViewportSize", &ListAdapterBase::GetViewportSize)
        .Method("GetItemOffset", &ListAdapterBase::GetItemOffset)
        .Method("GetScrollOffset", &ListAdapterBase::GetScrollOffset)
        .Method("SetScrollOffset", &ListAdapterBase::SetScrollOffset)
        .Method("GetNormalizedPosition", &ListAdapterBase::GetNormalizedPosition)
        .Method("IsSmoothScrolling", &ListAdapterBase::IsSmoothScrolling)
        .Method("ScrollTo", [](ListAdapterBase& l, int i, std::optional<float> off, std::optional<float> pivot) {
            // A missing offset or pivot is 0, so ScrollTo(4) runs as ScrollTo(4, 0, 0).
            return l.ScrollTo(i, off.value_or(0), pivot.value_or(0));
        })
        .Method("SmoothScrollTo",
                [](ListAdapterBase& l, int i, float duration, std::optional<float> off, std::optional<float> pivot,
                   std::function<bool(float)> onProgress, std::function<void()> onDone, OptBool override) {
                    // The callbacks arrive by value and are moved on, which spares a second copy
                    // of each std::function. Given just an index and a duration, offset and pivot
                    // are 0 and override is false.
                    return l.SmoothScrollTo(i, duration, off.value_or(0), pivot.value_or(0), std::move(onProgress),
                                            std::move(onDone), override.value_or(false));
                })
        .Method("CancelUserAnimations", &ListAdapterBase::CancelUserAnimations);
}

void PublishHandlers(LuaState& lua) {
    // RefProperty is a free function, so it wraps the class expression instead of standing in the
    // chain; it returns the class, and the remaining members are chained onto that.
    RefProperty(Class<CallLuaHandler>(lua, "CallLuaHandler").Base<MonoBehaviour>(), "actor", &CallLuaHandler::actor)
        .Field("luaCallbackName", &CallLuaHandler::luaCallbackName)
        .Static("SafeCallLua",
                [](Tarvik::LuaBehaviour* target, const std::string& funcName, std::optional<LuaTable> ps) {
                    // The script passes its arguments in one table, and they are unpacked in
                    // order: {"a", 5} gives two arguments, and no table gives none.
                    std::vector<LuaRef> args;
                    if (ps)
                        for (size_t i = 1, n = ps->Length(); i <= n; ++i) args.push_back(ps->RawGet<LuaRef>(i));
                    CallLuaHandler::SafeCallLua(target, funcName, args);
                })
        .Method("Call", &CallLuaHandler::Call)
        .Method("CallParamString", &CallLuaHandler::CallParamString)
        .Method("CallParamInt", &CallLuaHandler::CallParamInt)
        .Method("CallParamFloat", &CallLuaHandler::CallParamFloat)
        .Method("CallParamBool", &CallLuaHandler::CallParamBool);
    // luaScript is a Ref, as actor is above, so it needs RefProperty too; funcName is a plain
    // field.
    RefProperty(Class<ScrollViewOnValueChanged>(lua, "ScrollViewOnValueChanged").Base<MonoBehaviour>(), "luaScript",
                &ScrollViewOnValueChanged::luaScript)
        .Field("funcName", &ScrollViewOnValueChanged::funcName)
        .Method("OnValueChanged", &ScrollViewOnValueChanged::OnValueChanged)
        .Method("CallLua", &ScrollViewOnValueChanged::CallLua);
}

// Publishes the count-only list with its item holder. LuaUpdateViewsHolder comes first because
// InfinityItemViewHolder returns one, as do the grid's cells in PublishGrids.
void PublishInfinity(LuaState& lua) {
    RefProperty(Class<LuaUpdateViewsHolder>(lua, "LuaUpdateViewsHolder").Base<MonoBehaviour>(), "Actor",
                &LuaUpdateViewsHolder::Actor)
        .Field("Table", &LuaUpdateViewsHolder::Table)
        .Field("onCreateViewsHolder", &LuaUpdateViewsHolder::onCreateViewsHolder)
        .Field("onUpdateViewsHolder", &LuaUpdateViewsHolder::onUpdateViewsHolder)
        .Method("Init", &LuaUpdateViewsHolder::Init)
        .Method("OnCreateViewsHolder", &LuaUpdateViewsHolder::OnCreateViewsHolder)
        .Method("OnUpdateViewsHolder", &LuaUpdateViewsHolder::OnUpdateViewsHolder);
    // Both properties are read-only and return the components that CollectViews found on the item
    // root, so either is null when the root lacks that component.
    Class<InfinityItemViewHolder>(lua, "InfinityItemViewHolder")
        .Base<BaseItemViewsHolder>()
        .Property("LuaViewsHolder", [](const InfinityItemViewHolder& h) { return h.LuaViewsHolder.get(); })
        .Property("ContentSizeFitter", [](const InfinityItemViewHolder& h) { return h.ContentSizeFitter.get(); });
    // Kept in a variable because CountChangeMethod, called at the end, takes a non-const reference
    // and a temporary cannot bind to that.
    auto infinity = Class<InfinityScrollView>(lua, "InfinityScrollView");
    infinity.Base<ListAdapterBase>()
        .Method("CheckInit", &InfinityScrollView::CheckInit)
        .Method("SetCount", [](InfinityScrollView& l, int n, OptBool end, OptBool keep) {
            // Missing flags count as false, in line with the C++ defaults: SetCount(50) becomes
            // SetCount(50, false, false).
            l.SetCount(n, end.value_or(false), keep.value_or(false));
        })
        .Method("Insert", [](InfinityScrollView& l, int index, int n, OptBool end, OptBool keep) {
            l.Insert(index, n, end.value_or(false), keep.value_or(false));
        })
        .Method("RemoveRange", [](InfinityScrollView& l, int index, int n, OptBool end, OptBool keep) {
            l.RemoveRange(index, n, end.value_or(false), keep.value_or(false));
        })
        .Method("MarkItemSizeChange", &InfinityScrollView::MarkItemSizeChange)
        .Method("HasPendingVisualSizeChange", [](const InfinityScrollView& l, int i) {
            // The vector's operator[] does not check its index, so the range is tested first. With
            // 3 items, 0 to 2 pass and 3 throws.
            if (i < 0 || i >= static_cast<int>(l.mData.size())) throw std::out_of_range("HasPendingVisualSizeChange: index out of range");
            return l.mData[static_cast<size_t>(i)].HasPendingVisualSizeChange;
        })
        .Field("onCreateViewsHolder", &InfinityScrollView::onCreateViewsHolder)
        .Field("onUpdateViewsHolder", &InfinityScrollView::onUpdateViewsHolder);
    // The call lands in InfinityScrollView's override of ChangeItemsCount, so mData is edited on
    // this route as well.
    CountChangeMethod(infinity);
}

// Turns a script's array into a vector in the same order. A missing table gives an empty vector,
// so leaving the items out has the same effect as passing an empty table. Keys 1 to n are read and
// named keys are passed over.
std::vector<LuaRef> Values(const std::optional<LuaTable>& t) {
    std::vector<LuaRef> v;
    if (!t) return v;
    const size_t n = t->Length();
    v.reserve(n);
    for (size_t i = 1; i <= n; ++i) v.push_back(t->RawGet<LuaRef>(i));
    return v;
}

// Publishes the pieces before the whole: event data, params, models, handles and the item holder
// come first, and the chat list, whose methods use some of them, comes last.
void PublishChat(LuaState& lua) {
    Class<BaseEventData>(lua, "Engine.UI.BaseEventData").Property("selectedObject", &BaseEventData::selectedObject);
    Class<PointerEventData>(lua, "Engine.UI.PointerEventData")
        .Base<BaseEventData>()
        .Field("pointerId", &PointerEventData::pointerId)
        .Field("position", &PointerEventData::position)
        .Field("pressPosition", &PointerEventData::pressPosition)
        .Field("delta", &PointerEventData::delta)
        .Field("dragging", &PointerEventData::dragging);
    Class<LuaChatParams>(lua, "LuaChatParams").Base<BaseParams>();
    // Publishes the list type of the chat's models; the model's own class follows, so that what
    // Get returns has members a script can use.
    PublishModelList<LuaChatMessageModel>(lua, "LuaChatMessageModel");
    // Message is a property and not a field because it is read through Message() and written
    // through SetMessage(). The setter takes a LuaRef, so the message can be a table as well as a
    // string.
    Class<LuaChatMessageModel>(lua, "LuaChatMessageModel")
        .Property("Message", [](const LuaChatMessageModel& m) { return m.Message(); },
                  [](LuaChatMessageModel& m, LuaRef v) { m.SetMessage(std::move(v)); })
        .Field("HasPendingVisualSizeChange", &LuaChatMessageModel::HasPendingVisualSizeChange);
    // Table can be read but not replaced from Lua. The methods are virtual, and a call through a
    // member pointer still reaches the override of a subclass.
    RefProperty(Class<ListItemHandle>(lua, "ListItemHandle").Base<MonoBehaviour>(), "mLua", &ListItemHandle::mLua)
        .Property("Table", [](const ListItemHandle& h) { return h.Table; })
        .Method("CollectViews", &ListItemHandle::CollectViews)
        .Method("UpdateFromModel", &ListItemHandle::UpdateFromModel)
        .Method("OnCreateViewsHolder", &ListItemHandle::OnCreateViewsHolder)
        .Method("DeactivatePopupAnimation", &ListItemHandle::DeactivatePopupAnimation)
        .Method("ActivatePopulAnimation", &ListItemHandle::ActivatePopulAnimation)
        .Method("UpdatePopupAnimation", &ListItemHandle::UpdatePopupAnimation);
    // Lets a script raise the list's events itself. Each call goes on to the behaviour in
    // luaBehaviour and does nothing while that is null.
    RefProperty(Class<ListScrollViewHandle>(lua, "ListScrollViewHandle").Base<MonoBehaviour>(), "luaBehaviour",
                &ListScrollViewHandle::luaBehaviour)
        .Method("OnScrollPositionChanged", &ListScrollViewHandle::OnScrollPositionChanged)
        .Method("CancelUserAnimations", &ListScrollViewHandle::CancelUserAnimations)
        .Method("OnPullReleased", &ListScrollViewHandle::OnPullReleased)
        .Method("OnBeginDrag", &ListScrollViewHandle::OnBeginDrag)
        .Method("OnEndDrag", &ListScrollViewHandle::OnEndDrag)
        .Method("OnPointerExit", &ListScrollViewHandle::OnPointerExit);
    // The two popup animation fields can be written from Lua, while Table, mHandle and
    // ContentSizeFitter are read-only. POPUP_ANIMATION_TIME belongs to the class and not to a
    // single holder, hence StaticField.
    Class<LuaChatMessageViewsHolder>(lua, "LuaChatMessageViewsHolder")
        .Base<BaseItemViewsHolder>()
        .Method("CollectViews", &LuaChatMessageViewsHolder::CollectViews)
        .Method("MarkForRebuild", &LuaChatMessageViewsHolder::MarkForRebuild)
        .Method("UnmarkForRebuild", &LuaChatMessageViewsHolder::UnmarkForRebuild)
        .Method("UpdateFromModel", &LuaChatMessageViewsHolder::UpdateFromModel)
        .Method("OnCreateViewsHolder", &LuaChatMessageViewsHolder::OnCreateViewsHolder)
        .Method("DeactivatePopupAnimation", &LuaChatMessageViewsHolder::DeactivatePopupAnimation)
        .Method("ActivatePopulAnimation", &LuaChatMessageViewsHolder::ActivatePopulAnimation)
        .Method("UpdatePopupAnimation", &LuaChatMessageViewsHolder::UpdatePopupAnimation)
        .Field("PopupAnimationStartTime", &LuaChatMessageViewsHolder::PopupAnimationStartTime)
        .Field("IsPopupAnimationActive", &LuaChatMessageViewsHolder::IsPopupAnimationActive)
        .Property("Table", &LuaChatMessageViewsHolder::Table)
        .Property("mHandle", [](const LuaChatMessageViewsHolder& h) { return h.mHandle.get(); })
        .Property("ContentSizeFitter", [](const LuaChatMessageViewsHolder& h) { return h.ContentSizeFitter.get(); })
        .StaticField("POPUP_ANIMATION_TIME", &LuaChatMessageViewsHolder::POPUP_ANIMATION_TIME);
    using L = LuaChatScrollView;
    using OptTable = std::optional<LuaTable>;
    // The wrappers make trailing flags optional and turn item tables into vectors with Values.
    // InsterItems is the published spelling, which scripts have to use as it stands. Pointer
    // events arrive as pointers and are dropped when null, because the C++ methods take
    // references.
    auto chat = Class<L>(lua, "LuaChatScrollView");
    chat.Base<ListAdapterBase>()
        .Method("CheckInit", &L::CheckInit)
        .Method("ResetItems", [](L& l, OptTable m, OptBool f) { l.ResetItems(Values(m), f.value_or(false)); })
        .Method("InsterItems", [](L& l, int i, OptTable m, OptBool f) { l.InsterItems(i, Values(m), f.value_or(false)); })
        .Method("InsertItemsAtEnd", [](L& l, OptTable m, OptBool f) { l.InsertItemsAtEnd(Values(m), f.value_or(false)); })
        .Method("InsertOne", [](L& l, int i, LuaRef m, OptBool f) { l.InsertOne(i, std::move(m), f.value_or(false)); })
        .Method("InsertOneAtStart", [](L& l, LuaRef m, OptBool f) { l.InsertOneAtStart(std::move(m), f.value_or(false)); })
        .Method("InsertOneAtEnd", [](L& l, LuaRef m, OptBool f) { l.InsertOneAtEnd(std::move(m), f.value_or(false)); })
        .Method("InsertOneAtEndToBottom",
                [](L& l, LuaRef m, OptBool f, OptBool toBottom, std::optional<float> d) {
                    // With only a message given, toBottom is false and the last value is 0, so the
                    // call goes on as (m, false, false, 0).
                    l.InsertOneAtEndToBottom(std::move(m), f.value_or(false), toBottom.value_or(false), d.value_or(0));
                })
        .Method("RemoveOne", [](L& l, int i, OptBool f) { l.RemoveOne(i, f.value_or(false)); })
        .Method("RemoveItems", [](L& l, int i, int n, OptBool f) { l.RemoveItems(i, n, f.value_or(false)); })
        .Method("ClearItem", [](L& l, OptBool f) { l.ClearItem(f.value_or(false)); })
        .Method("MoveOneAtStart", [](L& l, int i, OptBool f) { l.MoveOneAtStart(i, f.value_or(false)); })
        .Method("MoveOneAtEnd", [](L& l, int i, OptBool f) { l.MoveOneAtEnd(i, f.value_or(false)); })
        .Method("GetChat", &L::GetChat)
        .Method("GetItemLua", &L::GetItemLua)
        .Method("GetItemLuaByIndex", &L::GetItemLuaByIndex)
        .Method("IsDataEnoughToFillScreen", &L::IsDataEnoughToFillScreen)
        .Method("SmoothScrollToBottom", &L::SmoothScrollToBottom)
        .Method("OnPullReleased", &L::OnPullReleased)
        .Method("HideGizmo", &L::HideGizmo)
        .Method("OnBeginDrag", [](L& l, PointerEventData* e) { if (e) l.OnBeginDrag(*e); })
        .Method("OnEndDrag", [](L& l, PointerEventData* e) { if (e) l.OnEndDrag(*e); })
        .Method("OnPointerExit", [](L& l, PointerEventData* e) { if (e) l.OnPointerExit(*e); })
        .Property("Data", [](L& l) { return l.SharedData(); });
    RefProperty(chat, "handle", &L::handle);
    CountChangeMethod(chat);
    // Publishes ScrollTo and SmoothScrollTo on the chat class itself, so ScrollTo(3) on a chat
    // uses 0.5 for offset and pivot and not the base's 0.
    ScrollMethods(chat);
}

// Reads one item for the multi-template list. A script can give a LuaMultiTemplateListLuaModel
// object or a plain table such as {data = x, templateIndex = 1}; both end up as the same struct,
// returned by value.
LuaMultiTemplateListLuaModel Record(const LuaRef& v) {
    if (v.IsTable()) {
        // Both values are read by key, so their order in the table does not matter. data can be of
        // whatever Lua type, but templateIndex is read as an int.
        LuaTable t(v);
        return {t.Get<LuaRef>("data"), t.Get<int>("templateIndex")};
    }
    auto* m = v.As<LuaMultiTemplateListLuaModel*>();
    // Turns a null result into an exception, so the dereference below always has an object.
    if (!m) throw std::invalid_argument("LuaMultiTemplateList: a LuaMultiTemplateListLuaModel expected");
    return *m;
}

// The whole table is converted before the list method starts, since C++ evaluates arguments before
// the call. If Record throws on one entry, the list has not been changed.
LuaMultiTemplateList::Records Records(const std::optional<LuaTable>& t) {
    LuaMultiTemplateList::Records r;
    for (const LuaRef& v : Values(t)) r.push_back(Record(v));
    return r;
}

// Two model classes take part. Scripts hand in LuaMultiTemplateListLuaModel, and the published
// model list gives back LuaMultiTemplateListModel.
void PublishMulti(LuaState& lua) {
    using M = LuaMultiTemplateListLuaModel;
    // The constructor takes data and then templateIndex, the same two values that Record reads
    // from a table.
    Class<M>(lua, "LuaMultiTemplateListLuaModel")
        .Ctor<LuaRef, int>()
        .Field("data", &M::data)
        .Field("templateIndex", &M::templateIndex);
    using CS = LuaMultiTemplateListModel;
    // Has PendingToChangeSize, which the class for input lacks, and gets no constructor for
    // scripts.
    Class<CS>(lua, "LuaMultiTemplateListModel")
        .Field("ModelData", &CS::ModelData)
        .Field("TemplateIndex", &CS::TemplateIndex)
        .Field("PendingToChangeSize", &CS::PendingToChangeSize);
    PublishModelList<LuaMultiTemplateListModel>(lua, "LuaMultiTemplateListModel");
    // Scripts can ask how many templates there are, but they do not get the template list itself.
    Class<LuaMultiTemplateListParams>(lua, "LuaMultiTemplateListParams")
        .Base<BaseParams>()
        .Field("OpenDebugLog", &LuaMultiTemplateListParams::OpenDebugLog)
        .Property("TemplatesCount", [](const LuaMultiTemplateListParams& p) { return static_cast<int>(p.itemTemplates.size()); });
    using H = LuaMultiTemplateListViewsHolder;
    // Held in a variable so that the Ref members CSF and luaBehaviour can be added below with
    // RefProperty. Scripts can set both, unlike the fitter of the chat's holder.
    auto holder = Class<H>(lua, "LuaMultiTemplateListViewsHolder");
    holder.Base<BaseItemViewsHolder>()
        .Method("CollectViews", &H::CollectViews)
        .Method("MarkForRebuild", &H::MarkForRebuild)
        .Method("UnmarkForRebuild", &H::UnmarkForRebuild)
        .Method("OnViewsHolderCreated", &H::OnViewsHolderCreated)
        .Method("OnModelAttached", &H::OnModelAttached)
        .Method("OnBeforeDestroy", &H::OnBeforeDestroy)
        .Method("OnItemIndexChangedDueInsertOrRemove", &H::OnItemIndexChangedDueInsertOrRemove)
        .Method("OnBeforeRecycleOrDisableCellViewsHolder", &H::OnBeforeRecycleOrDisableCellViewsHolder)
        .Method("OnItemHeightChangedPreTwinPass", &H::OnItemHeightChangedPreTwinPass)
        .Method("OnItemWidthChangedPreTwinPass", &H::OnItemWidthChangedPreTwinPass)
        .Method("OnUpdateItemSizeOnTwinPass", &H::OnUpdateItemSizeOnTwinPass)
        .Property("Table", &H::Table)
        .Property("SuitableModelTemplateIndex", [](const H& h) { return h.SuitableModelTemplateIndex; });
    RefProperty(holder, "CSF", &H::CSF);
    RefProperty(holder, "luaBehaviour", &H::luaBehaviour);
    using L = LuaMultiTemplateList;
    using OptTable = std::optional<LuaTable>;
    using Progress = std::function<bool(float)>;
    using Done = std::function<void()>;
    // Items are converted by Record or Records before an insert starts. The start and end inserts
    // are the general ones at position 0 or Count(): in a list of 5, InsertOneAtEnd goes in at
    // index 5. SmoothScrollToBottom aims at the last item, Count() - 1, which is index 4 there.
    auto multi = Class<L>(lua, "LuaMultiTemplateList");
    multi.Base<ListAdapterBase>()
        .Method("CheckInit", &L::CheckInit)
        .Method("LuaResetItems", [](L& l, OptTable t, OptBool f) { l.LuaResetItems(Records(t), f.value_or(false)); })
        .Method("ResetItemsByReplacingListInstance",
                [](L& l, OptTable t, OptBool f) { l.ResetItemsByReplacingListInstance(Records(t), f.value_or(false)); })
        .Method("InsertOneAtStart", [](L& l, LuaRef m, OptBool f) { l.InsertOne(0, Record(m), f.value_or(false)); })
        .Method("InsertOneAtEnd", [](L& l, LuaRef m, OptBool f) { l.InsertOne(l.Count(), Record(m), f.value_or(false)); })
        .Method("InsertOne", [](L& l, int i, LuaRef m, OptBool f) { l.InsertOne(i, Record(m), f.value_or(false)); })
        .Method("InsertItemsAtStart", [](L& l, OptTable t, OptBool f) { l.InsertItems(0, Records(t), f.value_or(false)); })
        .Method("InsertItemsAtEnd", [](L& l, OptTable t, OptBool f) { l.InsertItems(l.Count(), Records(t), f.value_or(false)); })
        .Method("InsertItems", [](L& l, int i, OptTable t, OptBool f) { l.InsertItems(i, Records(t), f.value_or(false)); })
        .Method("MoveOneAtStart", [](L& l, int i, OptBool f) { l.Data().MoveOneAtStart(i, f.value_or(false)); })
        .Method("MoveOneAtEnd", [](L& l, int i, OptBool f) { l.Data().MoveOneAtEnd(i, f.value_or(false)); })
        .Method("Count", &L::Count)
        .Method("GetCSModelByIndex", &L::GetCSModelByIndex)
        .Method("GetModelDataByIndex", &L::GetModelDataByIndex)
        .Method("GetItemLua", &L::GetItemLua)
        .Method("IsDataEnoughToFillScreen", &L::IsDataEnoughToFillScreen)
        .Method("SortVisibleViewsHolderInHierarchy", &L::SortVisibleViewsHolderInHierarchy)
        .Method("SmoothScrollToBottom", [](L& l, float d) { return l.SmoothScrollTo(l.Count() - 1, d); })
        .Method("ScrollToStart", [](L& l, std::optional<float> off, std::optional<float> pivot) {
            // The qualified name picks ListAdapterBase's ScrollTo, whatever LuaMultiTemplateList
            // itself declares under that name. Missing values are 0, not the 0.5 of the short
            // ScrollTo.
            return l.ListAdapterBase::ScrollTo(0, off.value_or(0), pivot.value_or(0));
        })
        .Method("ScrollToEnd", [](L& l, std::optional<float> off, std::optional<float> pivot) {
            // Indexes start at 0, so with 10 items the target is 9.
            return l.ListAdapterBase::ScrollTo(l.GetItemsCount() - 1, off.value_or(0), pivot.value_or(0));
        })
        .Method("SmoothScrollToStart", [](L& l, float d, std::optional<float> off, std::optional<float> pivot,
                                          Progress p, Done done, OptBool o) {
            // Takes the same optional arguments as the base's published SmoothScrollTo, with the
            // index fixed at 0.
            return l.ListAdapterBase::SmoothScrollTo(0, d, off.value_or(0), pivot.value_or(0), std::move(p),
                                                     std::move(done), o.value_or(false));
        })
        .Method("SmoothScrollToEnd", [](L& l, float d, std::optional<float> off, std::optional<float> pivot,
                                        Progress p, Done done, OptBool o) {
            // The last index is worked out once, at the moment of the call, and handed over as a
            // number.
            return l.ListAdapterBase::SmoothScrollTo(l.GetItemsCount() - 1, d, off.value_or(0), pivot.value_or(0),
                                                     std::move(p), std::move(done), o.value_or(false));
        })
        .Property("Data", [](L& l) { return l.SharedData(); });
    RefProperty(multi, "luaBehaviour", &L::luaBehaviour);
    // Relies on the list's Data(); it adds removal of one item, of a range and from either end.
    RemoveMethods(multi);
    CountChangeMethod(multi);
    ScrollMethods(multi);
}

// Publishes the shared grid classes before the grids that build on them. GridParams,
// CellViewsHolder and GridAdapterBase are each named as a base further down, so they have to stay
// above those uses.
void PublishGrids(LuaState& lua) {
    Class<GridParams>(lua, "Engine.UI.GridParams")
        .Base<BaseParams>()
        .Field("cellsPerGroup", &GridParams::cellsPerGroup)
        .Field("cellSpacing", &GridParams::cellSpacing);
    Class<LuaGridParams>(lua, "LuaGridParams")
        .Base<GridParams>()
        .Field("reverseCellGroupArrangement", &LuaGridParams::reverseCellGroupArrangement);
    // Cells derive from the item holder, so scripts also find ItemIndex, root and IsMarked on
    // them.
    Class<CellViewsHolder>(lua, "Engine.UI.CellViewsHolder")
        .Base<BaseItemViewsHolder>()
        .Property("views", [](const CellViewsHolder& c) { return c.views.get(); });
    // Null when the cell root carries no LuaUpdateViewsHolder, because CollectViews stores
    // whatever the lookup on the root gave.
    Class<InfinityCellViewsHolder>(lua, "InfinityCellViewsHolder")
        .Base<CellViewsHolder>()
        .Property("LuaViewsHolder", [](const InfinityCellViewsHolder& c) { return c.LuaViewsHolder.get(); });
    // luaBehaviour can only be read here, whereas the multi-template holder lets scripts set it.
    Class<LuaCellViewsHolder>(lua, "LuaCellViewsHolder")
        .Base<CellViewsHolder>()
        .Method("GetViews", &LuaCellViewsHolder::GetViews)
        .Property("luaBehaviour", [](const LuaCellViewsHolder& c) { return c.luaBehaviour.get(); });
    Class<GridAdapterBase>(lua, "Engine.UI.GridAdapterBase")
        .Base<ListAdapterBase>()
        .Method("GetCellsCount", &GridAdapterBase::GetCellsCount)
        .Method("GetCellGroupsCount", &GridAdapterBase::GetCellGroupsCount)
        .Method("GetCellViewsHolderIfVisible", &GridAdapterBase::GetCellViewsHolderIfVisible)
        .Method("ScrollToGroup", [](GridAdapterBase& g, int i, std::optional<float> off, std::optional<float> pivot) {
            // The index counts groups and not cells. A missing offset or pivot is 0.
            return g.ScrollToGroup(i, off.value_or(0), pivot.value_or(0));
        });
    using G = GridInfinityScrollView;
    // DataCount is the size of Data, so SetCount(12) makes it 12. The vector itself is not
    // published; its entries are empty structs with nothing to read.
    Class<G>(lua, "GridInfinityScrollView")
        .Base<GridAdapterBase>()
        .Method("CheckInit", &G::CheckInit)
        .Method("SetCount", [](G& g, int n, OptBool end, OptBool keep) { g.SetCount(n, end.value_or(false), keep.value_or(false)); })
        .Method("Insert", [](G& g, int i, int n, OptBool end, OptBool keep) {
            g.Insert(i, n, end.value_or(false), keep.value_or(false));
        })
        .Method("RemoveRange", [](G& g, int i, int n, OptBool end, OptBool keep) {
            g.RemoveRange(i, n, end.value_or(false), keep.value_or(false));
        })
        .Property("DataCount", [](const G& g) { return static_cast<int>(g.Data.size()); })
        .Field("onCreateViewsHolder", &G::onCreateViewsHolder)
        .Field("onUpdateViewsHolder", &G::onUpdateViewsHolder);
    // Scripts can read ModelData but not replace it, while PendingToChangeSize can be set.
    Class<LuaGridModel>(lua, "LuaGridModel")
        .Property("ModelData", [](const LuaGridModel& m) { return m.ModelData; })
        .Field("PendingToChangeSize", &LuaGridModel::PendingToChangeSize);
    PublishModelList<LuaGridModel>(lua, "LuaGridModel");
    using L = LuaGridList;
    using OptTable = std::optional<LuaTable>;
    using Progress = std::function<bool(float)>;
    using Done = std::function<void()>;
    // MakeModels wraps a script's plain values in models before they reach the model list. For one
    // value, MakeModels({m}) gives a vector with a single model and [0] takes it, so single and
    // bulk inserts build their models the same way. A missing table becomes an empty vector
    // through Values.
    auto grid = Class<L>(lua, "LuaGridList");
    grid.Base<GridAdapterBase>()
        .Method("CheckInit", &L::CheckInit)
        .Method("LuaResetItems", [](L& l, OptTable t, OptBool f) { l.LuaResetItems(Values(t), f.value_or(false)); })
        .Method("ResetItemsByReplacingListInstance",
                [](L& l, OptTable t, OptBool f) { l.ResetItemsByReplacingListInstance(Values(t), f.value_or(false)); })
        .Method("InsertOneAtStart", [](L& l, LuaRef m, OptBool f) { l.Data().InsertOneAtStart(L::MakeModels({m})[0], f.value_or(false)); })
        .Method("InsertOneAtEnd", [](L& l, LuaRef m, OptBool f) { l.Data().InsertOneAtEnd(L::MakeModels({m})[0], f.value_or(false)); })
        .Method("InsertOne", [](L& l, int i, LuaRef m, OptBool f) { l.Data().InsertOne(i, L::MakeModels({m})[0], f.value_or(false)); })
        .Method("InsertItemsAtStart", [](L& l, OptTable t, OptBool f) { l.Data().InsertItemsAtStart(L::MakeModels(Values(t)), f.value_or(false)); })
        .Method("InsertItemsAtEnd", [](L& l, OptTable t, OptBool f) { l.Data().InsertItemsAtEnd(L::MakeModels(Values(t)), f.value_or(false)); })
        .Method("InsertItems", [](L& l, int i, OptTable t, OptBool f) { l.Data().InsertItems(i, L::MakeModels(Values(t)), f.value_or(false)); })
        .Method("Count", [](L& l) { return l.Data().Count(); })
        .Method("GetGridModelByIndex", [](L& l, int i) { return l.Data().At(i); })
        .Method("GetModelDataByIndex", [](L& l, int i) { return l.Data().At(i)->ModelData; })
        .Method("ScrollToFirstGroup", [](L& l, std::optional<float> off, std::optional<float> pivot) {
            // Goes to group 0, the first row or column of cells, and not to a cell index.
            return l.ScrollToGroup(0, off.value_or(0), pivot.value_or(0));
        })
        .Method("ScrollToLastGroup", [](L& l, std::optional<float> off, std::optional<float> pivot) {
            // Uses the number of groups and not of cells: with 3 groups the target is 2.
            return l.ScrollToGroup(l.GetCellGroupsCount() - 1, off.value_or(0), pivot.value_or(0));
        })
        .Method("SmoothScrollToFirstGroup", [](L& l, float d, std::optional<float> off, std::optional<float> pivot,
                                               Progress p, Done done, OptBool o) {
            // The callbacks are moved on to the grid; offset and pivot left out are 0, and a
            // missing override flag is false.
            return l.SmoothScrollToGroup(0, d, off.value_or(0), pivot.value_or(0), std::move(p), std::move(done), o.value_or(false));
        })
        .Method("SmoothScrollToLastGroup", [](L& l, float d, std::optional<float> off, std::optional<float> pivot,
                                              Progress p, Done done, OptBool o) {
            // The group index is computed when the script calls, from the number of groups at that
            // time.
            return l.SmoothScrollToGroup(l.GetCellGroupsCount() - 1, d, off.value_or(0), pivot.value_or(0), std::move(p),
                                         std::move(done), o.value_or(false));
        })
        .Method("HideGizmo", &L::HideGizmo)
        .Method("OnPullReleased", &L::OnPullReleased)
        .Property("Data", [](L& l) { return l.SharedData(); });
    RefProperty(grid, "handle", &L::handle);
    RefProperty(grid, "luaBehaviour", &L::luaBehaviour);
    // Removals go through the model list, as the inserts above do. ScrollMethods is not applied to
    // this grid, so ScrollTo stays the one from ListAdapterBase.
    RemoveMethods(grid);
    CountChangeMethod(grid);
    // Lua sees MonoBehaviour as the base here, while RegisterListsTypes names
    // Tarvik::LocalizeObject. _ScrollList can be read but not set.
    Class<LocalizeScrollList>(lua, "LocalizeScrollList")
        .Base<MonoBehaviour>()
        .Field("ControlGravity", &LocalizeScrollList::ControlGravity)
        .Property("_ScrollList", [](const LocalizeScrollList& l) { return l._ScrollList.get(); });
}

}  // namespace

// Works on the one Lua state it is given and has no once guard, unlike RegisterListsTypes, so each
// state needs its own call. PublishFramework has to stay first, because the list and grid classes
// published after it name its classes as their bases.
void PublishLists(LuaState& lua) {
    PublishFramework(lua);
    PublishHandlers(lua);
    PublishInfinity(lua);
    PublishChat(lua);
    PublishMulti(lua);
    PublishGrids(lua);
}
