#include "HUD/TarvikMain/LuaBaseWindow.h"

#include "platform/core/GameObject.h"

namespace Tarvik::Main::Lua {

namespace {
// A service global the scripts must define; its absence reads as the missing member.
template <class I>
std::shared_ptr<I> Service(const char* member) {
    auto s = LuaAcs::GetClass<I>();
    if (!s) throw Engine::Lua::LuaError(std::string("no such function ") + member);
    return s;
}
}  // namespace

bool LuaBaseWindow::GetShowPrecondition() const {
    if (mShowDepth > 0 && mShowAllowed) return *mShowAllowed;
    const bool allowed = !Service<ICmdIOLayerGame>("IsReplay")->IsReplay();
    if (mShowDepth > 0) mShowAllowed = allowed;
    return allowed;
}

void LuaBaseWindow::Show() {
    struct Scope {
        LuaBaseWindow& w;
        explicit Scope(LuaBaseWindow& window) : w(window) {
            if (w.mShowDepth++ == 0) w.mShowAllowed.reset();
        }
        ~Scope() {
            if (--w.mShowDepth == 0) w.mShowAllowed.reset();
        }
    };
    Engine::Ref<BaseWindow> self(this);
    Scope scope(*this);
    BaseWindow::Show();
}

void LuaBaseWindow::BeforeShow() {
    BaseWindow::BeforeShow();
    if (GetShowPrecondition()) return;
    auto util = Service<IUtil>("Log");
    Engine::Lua::LuaState* env = LuaAcs::Env();
    util->Log(Engine::Lua::MakeRef(*env, std::string(kRefusedLog) + gameObject()->name()), kRefusedTraceLevel);
}

void LuaBaseWindow::OnShow() {
    Engine::Ref<BaseWindow> self(this);
    BaseWindow::OnShow();
    if (!self) return;
    mOpenTimestamp = Service<ITimeUtil>("TimestampServerTime")->TimestampServerTime();
}

void LuaBaseWindow::OnHide() {
    mOpenReason = 0;
    BaseWindow::OnHide();
}

Engine::Vector3 LuaBaseWindow::GetScale() const {
    const float s = Service<IUtil>("IsScreenHorizontal")->IsScreenHorizontal() ? 1.f : 0.7f;
    return {s, s, s};
}

void LuaBaseWindow::OnDirectOpen(const std::shared_ptr<IUIMgrComponentDLC>& mgr, const std::shared_ptr<ILuaBaseWindow>& window) {
    if (!mgr) throw Engine::Lua::LuaError("no such function CoShowWindowAsync");
    mgr->CoShowWindowAsync(window, {});
}

}  // namespace Tarvik::Main::Lua
