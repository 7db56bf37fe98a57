#include "HUD/Common/UI/ListsLua.h"

#include <mutex>
#include <optional>

#include "HUD/Common/LuaBehaviour/LuaBehaviourTypes.h"
#include "HUD/Common/UI/CallLuaHandler.h"
#include "HUD/Common/UI/InfinityScrollView.h"
#include "HUD/Common/UI/LuaUpdateViewsHolder.h"
#include "platform/core/TypeInfo.h"
#include "platform/ui/UITypes.h"

using namespace Engine;
using namespace Engine::Lua;

namespace {

using OptBool = std::optional<bool>;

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

void RegisterListsTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        Tarvik::RegisterLuaBehaviourTypes();
        RegisterUITypes();
        TypeInfo::RegisterEnum<ListOrientation>("Engine.UI.ListOrientation", {{"Vertical", 0}, {"Horizontal", 1}});
        TypeInfo::RegisterEnum<ContentGravity>("Engine.UI.ContentGravity",
                                               {{"None", 0}, {"Start", 1}, {"Center", 2}, {"End", 3}});
        ParamFields(TypeInfo::Register<BaseParams>("Engine.UI.ListParams"));
        TypeInfo::Register<InfinityParams, BaseParams>("InfinityParams");
        TypeInfo::Register<ListAdapterBase, MonoBehaviour>("Engine.UI.ListAdapterBase");
        TypeInfo::Register<InfinityScrollView, ListAdapterBase>("InfinityScrollView")
            .Field("Parameters", &InfinityScrollView::mParams);
        TypeInfo::Register<LuaUpdateViewsHolder, MonoBehaviour>("LuaUpdateViewsHolder")
            .Field("Actor", &LuaUpdateViewsHolder::Actor);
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

template <class C, class T>
void RefProperty(C& cls, const char* name, Ref<T> BaseParams::*member) {
    cls.Property(name, [member](const BaseParams& p) { return (p.*member).get(); },
                 [member](BaseParams& p, T* v) { p.*member = Ref<T>(v); });
}

void PublishFramework(LuaState& lua) {
    auto params = Class<BaseParams>(lua, "Engine.UI.ListParams");
    RefProperty(params, "content", &BaseParams::content);
    RefProperty(params, "viewport", &BaseParams::viewport);
    RefProperty(params, "itemTemplate", &BaseParams::itemTemplate);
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
    Class<InfinityParams>(lua, "InfinityParams").Base<BaseParams>();

    Class<BaseItemViewsHolder>(lua, "Engine.UI.BaseItemViewsHolder")
        .Base<Object>()
        .Property("ItemIndex", [](const BaseItemViewsHolder& h) { return h.ItemIndex; })
        .Property("root", [](const BaseItemViewsHolder& h) { return h.root.get(); })
        .Property("IsMarked", &BaseItemViewsHolder::IsMarked);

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
            return l.ScrollTo(i, off.value_or(0), pivot.value_or(0));
        })
        .Method("SmoothScrollTo",
                [](ListAdapterBase& l, int i, float duration, std::optional<float> off, std::optional<float> pivot,
                   std::function<bool(float)> onProgress, std::function<void()> onDone, OptBool override) {
                    return l.SmoothScrollTo(i, duration, off.value_or(0), pivot.value_or(0), std::move(onProgress),
                                            std::move(onDone), override.value_or(false));
                })
        .Method("CancelUserAnimations", &ListAdapterBase::CancelUserAnimations);
}

void PublishHandlers(LuaState& lua) {
    Class<CallLuaHandler>(lua, "CallLuaHandler")
        .Base<MonoBehaviour>()
        .Property("actor", [](const CallLuaHandler& h) { return h.actor.get(); },
                  [](CallLuaHandler& h, Tarvik::LuaBehaviour* b) { h.actor = Ref<Tarvik::LuaBehaviour>(b); })
        .Field("luaCallbackName", &CallLuaHandler::luaCallbackName)
        .Static("SafeCallLua",
                [](Tarvik::LuaBehaviour* target, const std::string& funcName, std::optional<LuaTable> ps) {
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
    Class<ScrollViewOnValueChanged>(lua, "ScrollViewOnValueChanged")
        .Base<MonoBehaviour>()
        .Property("luaScript", [](const ScrollViewOnValueChanged& s) { return s.luaScript.get(); },
                  [](ScrollViewOnValueChanged& s, Tarvik::LuaBehaviour* b) { s.luaScript = Ref<Tarvik::LuaBehaviour>(b); })
        .Field("funcName", &ScrollViewOnValueChanged::funcName)
        .Method("OnValueChanged", &ScrollViewOnValueChanged::OnValueChanged)
        .Method("CallLua", &ScrollViewOnValueChanged::CallLua);
}

void PublishInfinity(LuaState& lua) {
    Class<LuaUpdateViewsHolder>(lua, "LuaUpdateViewsHolder")
        .Base<MonoBehaviour>()
        .Property("Actor", [](const LuaUpdateViewsHolder& h) { return h.Actor.get(); },
                  [](LuaUpdateViewsHolder& h, Tarvik::LuaBehaviour* b) { h.Actor = Ref<Tarvik::LuaBehaviour>(b); })
        .Field("Table", &LuaUpdateViewsHolder::Table)
        .Field("onCreateViewsHolder", &LuaUpdateViewsHolder::onCreateViewsHolder)
        .Field("onUpdateViewsHolder", &LuaUpdateViewsHolder::onUpdateViewsHolder)
        .Method("Init", &LuaUpdateViewsHolder::Init)
        .Method("OnCreateViewsHolder", &LuaUpdateViewsHolder::OnCreateViewsHolder)
        .Method("OnUpdateViewsHolder", &LuaUpdateViewsHolder::OnUpdateViewsHolder);
    Class<InfinityItemViewHolder>(lua, "InfinityItemViewHolder")
        .Base<BaseItemViewsHolder>()
        .Property("LuaViewsHolder", [](const InfinityItemViewHolder& h) { return h.LuaViewsHolder.get(); })
        .Property("ContentSizeFitter", [](const InfinityItemViewHolder& h) { return h.ContentSizeFitter.get(); });
    Class<InfinityScrollView>(lua, "InfinityScrollView")
        .Base<ListAdapterBase>()
        .Method("CheckInit", &InfinityScrollView::CheckInit)
        .Method("SetCount", [](InfinityScrollView& l, int n, OptBool end, OptBool keep) {
            l.SetCount(n, end.value_or(false), keep.value_or(false));
        })
        .Method("Insert", [](InfinityScrollView& l, int index, int n, OptBool end, OptBool keep) {
            l.Insert(index, n, end.value_or(false), keep.value_or(false));
        })
        .Method("RemoveRange", [](InfinityScrollView& l, int index, int n, OptBool end, OptBool keep) {
            l.RemoveRange(index, n, end.value_or(false), keep.value_or(false));
        })
        .Method("MarkItemSizeChange", &InfinityScrollView::MarkItemSizeChange)
        .Method("ChangeItemsCount", [](InfinityScrollView& l, int mode, int n, std::optional<int> index, OptBool end,
                                       OptBool keep) {
            l.ChangeItemsCount(static_cast<ItemCountChangeMode>(mode), n, index.value_or(-1), end.value_or(false),
                               keep.value_or(false));
        })
        .Method("HasPendingVisualSizeChange", [](const InfinityScrollView& l, int i) {
            if (i < 0 || i >= static_cast<int>(l.mData.size())) throw std::out_of_range("HasPendingVisualSizeChange: index out of range");
            return l.mData[static_cast<size_t>(i)].HasPendingVisualSizeChange;
        })
        .Field("onCreateViewsHolder", &InfinityScrollView::onCreateViewsHolder)
        .Field("onUpdateViewsHolder", &InfinityScrollView::onUpdateViewsHolder);
}

}  // namespace

void PublishLists(LuaState& lua) {
    PublishFramework(lua);
    PublishHandlers(lua);
    PublishInfinity(lua);
}
