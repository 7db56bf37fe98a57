#pragma once
// A rich-text dropdown that also raises onHide when its list is dismissed by a cancel.
#include "platform/core/Debug.h"
#include "platform/core/PersistentEvent.h"
#include "platform/lua/Lua.h"
#include "platform/ui/RichTextDropdown.h"

class TarvikDropdown : public Engine::RichTextDropdown {
public:
    Engine::PersistentEvent<> m_OnHide;
    Engine::PersistentEvent<>& onHide() { return m_OnHide; }
    // A script's onHide assignment: replaces the listeners with that function.
    Engine::Lua::LuaFunction mOnHideScript;
    void SetOnHideScript(Engine::Lua::LuaFunction f) {
        mOnHideScript = std::move(f);
        m_OnHide.RemoveAllListeners();
        if (mOnHideScript.IsNil()) return;
        m_OnHide.AddListener([f = mOnHideScript] {
            try {
                f.Call();
            } catch (const Engine::Lua::LuaError& e) {
                Engine::Debug::LogError(e.message());
            }
        });
    }

    void OnCancel(Engine::BaseEventData& e) override {
        RichTextDropdown::OnCancel(e);
        m_OnHide.Invoke();
    }
};
