#pragma once
// A window that refuses to show during a replay and remembers when it was last shown (server time).
#include <memory>
#include <optional>
#include <string>

#include "HUD/TarvikMain/LuaAcs.h"
#include "HUD/Window/BaseWindow.h"
#include "platform/core/Math.h"

namespace Tarvik::Main::Lua {

class LuaBaseWindow : public Tarvik::BaseWindow, public virtual ILuaBaseWindow, public HasBaseName {
public:
    static constexpr const char* kRefusedLog = "阻止窗口显示";
    static constexpr int kRefusedTraceLevel = 2;

    int mOpenReason = 0;
    double mOpenTimestamp = 0;
    bool isResiden = false;
    bool mHideInReplay = false;
    bool waitObject = false;

    // True exactly when CmdIOLayerGame.IsReplay() is false (asked once per show).
    bool GetShowPrecondition() const override;
    void Show() override;
    void BeforeShow() override;
    void OnShow() override;
    void OnHide() override;

    void SetOpenReason(int reason) { mOpenReason = reason; }
    int GetOpenReason() const { return mOpenReason; }
    Engine::Vector3 GetScale() const;
    std::string GetClassName() override { return LuaAcs::GetClassName(this); }
    std::string GetBaseName() override { return LuaAcs::GetBaseName(this); }
    const char* BaseTypeName() const override { return "BaseWindow"; }

    static void OnDirectOpen(const std::shared_ptr<IUIMgrComponentDLC>& mgr, const std::shared_ptr<ILuaBaseWindow>& window);

private:
    int mShowDepth = 0;
    mutable std::optional<bool> mShowAllowed;  // the answer of the show in progress
};

}  // namespace Tarvik::Main::Lua
