#pragma once
// Item forwarder on a list item's root: passes the holder's events to the item script.
#include <memory>

#include "HUD/Common/UI/CallLuaHandler.h"
#include "platform/core/Component.h"
#include "platform/lua/Lua.h"
#include "platform/scrollview/BaseParams.h"
#include "platform/ui/PointerEventData.h"

class LuaChatMessageModel;
class LuaChatMessageViewsHolder;

class ListItemHandle : public Engine::MonoBehaviour {
public:
    Engine::Ref<Tarvik::LuaBehaviour> mLua;
    Engine::Lua::LuaTable Table;

    virtual void CollectViews(Engine::RectTransform* root);
    virtual void UpdateFromModel(const std::shared_ptr<LuaChatMessageModel>& model, int itemIndex);
    virtual void OnCreateViewsHolder(Engine::BaseParams* parameters, LuaChatMessageViewsHolder* holder);
    virtual void DeactivatePopupAnimation() { CallLuaHandler::SafeCall(mLua.get(), "DeactivatePopupAnimation"); }
    virtual void ActivatePopulAnimation(float time) {
        CallLuaHandler::SafeCall(mLua.get(), "ActivatePopulAnimation", time);
    }
    // Forwards to the same script function as the deactivation, with the time.
    virtual void UpdatePopupAnimation(float time) {
        CallLuaHandler::SafeCall(mLua.get(), "DeactivatePopupAnimation", time);
    }
};

// List forwarder: passes a list's scroll, drag and pull events to the list script.
class ListScrollViewHandle : public Engine::MonoBehaviour {
public:
    Engine::Ref<Tarvik::LuaBehaviour> luaBehaviour;

    virtual void OnScrollPositionChanged(double normPos) { Forward("OnScrollPositionChanged", normPos); }
    virtual void CancelUserAnimations() { Forward("CancelUserAnimations"); }
    virtual void OnPullReleased(float v) { Forward("OnPullReleased", v); }
    virtual void OnBeginDrag(Engine::PointerEventData* e) { Forward("OnBeginDrag", e); }
    virtual void OnEndDrag(Engine::PointerEventData* e) { Forward("OnEndDrag", e); }
    virtual void OnPointerExit(Engine::PointerEventData* e) { Forward("OnPointerExit", e); }

private:
    template <class... A>
    void Forward(std::string_view name, A&&... args) {
        if (Tarvik::LuaBehaviour* b = luaBehaviour.get()) b->CallLua(name, std::forward<A>(args)...);
    }
};
