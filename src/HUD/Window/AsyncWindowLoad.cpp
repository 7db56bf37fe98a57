#include "HUD/Window/AsyncWindowLoad.h"

#include "HUD/Window/AsyncGetWindow.h"
#include "HUD/Window/AsyncShowWindow.h"
#include "HUD/Window/WindowLoader.h"
#include "HUD/Window/WindowManager.h"
#include "platform/core/Debug.h"

namespace {

// A window without a script class hands nil.
void CallTable(const std::function<void(Engine::Lua::LuaTable)>& cb, Tarvik::BaseWindow* w) {
    if (!cb || !w) return;
    cb(w->Table().value_or(Engine::Lua::LuaTable{}));
}

// A failed load ends the wait with no window; the failure is logged, never lost. The wait object is kept by a
// local (not a parameter) and awaited tasks are named, never temporaries: g++ 12 destroys some coroutine
// temporaries twice when a task completes before its first suspension.
template <class W>
Engine::Task<void> RunGet(W* raw, std::string dlcName, std::string path, bool show) {
    std::shared_ptr<W> self = std::static_pointer_cast<W>(raw->shared_from_this());
    try {
        WindowManager* wm = WindowManager::Instance();
        Tarvik::WindowLoader* loader = wm ? wm->GetLoader() : nullptr;
        if (loader && show) {
            std::function<void(Tarvik::BaseWindow*)> inner = [raw](Tarvik::BaseWindow* w) { CallTable(raw->mCb, w); };
            Tarvik::WindowLoader::WindowTask load = loader->ShowWindowAsync(dlcName, path, inner);
            self->window = co_await load;
        } else if (loader) {
            Tarvik::WindowLoader::WindowTask load = loader->GetWindowAsync(dlcName, path);
            self->window = co_await load;
            if (Tarvik::BaseWindow* w = self->window.get()) {
                if (!w->IsShowing()) w->gameObject()->SetActive(false);
                CallTable(self->mCb, self->window.get());
            }
        }
    } catch (...) {
        Engine::Debug::LogException(std::current_exception());
    }
    self->mIsLoadComplete = true;
}

}  // namespace

std::optional<Engine::Lua::LuaTable> AsyncWindowLoad::Table() const {
    Tarvik::BaseWindow* w = window.get();
    if (!w) return std::nullopt;
    return w->Table();
}

std::shared_ptr<AsyncGetWindow> AsyncGetWindow::Start(const std::string& dlcName, const std::string& path,
                                                      std::function<void(Engine::Lua::LuaTable)> cb) {
    auto self = std::make_shared<AsyncGetWindow>();
    self->mCb = std::move(cb);
    RunGet(self.get(), dlcName, path, false).Forget();
    return self;
}

std::shared_ptr<AsyncShowWindow> AsyncShowWindow::Start(const std::string& dlcName, const std::string& path,
                                                        std::function<void(Engine::Lua::LuaTable)> cb) {
    auto self = std::make_shared<AsyncShowWindow>();
    self->mCb = std::move(cb);
    RunGet(self.get(), dlcName, path, true).Forget();
    return self;
}
