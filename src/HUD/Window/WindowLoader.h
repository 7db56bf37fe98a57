/*
 * Offers each operation in a synchronous form, returning a window or null, and an asynchronous
 * form, returning a task whose reference may be empty. The synchronous and Co calls take a name
 * relative to kWindowFolder and add the folder themselves; the GetWindowAsync and ShowWindowAsync
 * calls expect the full path. Lookups and hiding accept either, because they reduce it to the raw
 * name. A sorter has to be set before windows are loaded if they are to be parented under a layer.
 */
#pragma once
// Turns window names into live windows: loads a window's template from a content package (at once or as a
// shared awaitable load), instantiates it, caches it under its raw name and parents it under its layer.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "HUD/Window/BaseWindow.h"
#include "HUD/Window/EWindowTag.h"
#include "platform/async/Task.h"
#include "platform/core/Component.h"

class AsyncGetWindow;
class AsyncShowWindow;

namespace Tarvik {

class WindowSorter;

class WindowLoader : public Engine::MonoBehaviour {
public:
    using WindowTask = Engine::Task<Engine::Ref<BaseWindow>>;

    static constexpr const char* kWindowFolder = "UIWindow/";

    // Loads still running, keyed by full path; an entry leaves when its task completes.
    std::unique_ptr<std::map<std::string, WindowTask>> mWindowTaskDic = std::make_unique<std::map<std::string, WindowTask>>();
    // Loaded windows by raw name. An entry may be empty once its window is destroyed, and the
    // pointer itself is null after OnDestroy.
    std::unique_ptr<std::map<std::string, Engine::Ref<BaseWindow>>> mLoadedWindowDic =
        std::make_unique<std::map<std::string, Engine::Ref<BaseWindow>>>();
    // Parents each adopted window; while it is empty, AddToSorter does nothing.
    Engine::Ref<WindowSorter> mWinSorter;

    // Adds the folder unconditionally: "Shop/Shop" becomes "UIWindow/Shop/Shop", so a path that
    // already has the folder must not be passed.
    static std::string GetWindowPath(const std::string& winName) { return kWindowFolder + winName; }
    static std::string GetRawWindowName(const std::string& winName);

    BaseWindow* FindWindow(const std::string& windowName) const;
    std::optional<Engine::Lua::LuaTable> FindLuaWindow(const std::string& windowName) const;
    bool IsActiveWindow(const std::string& windowName) const;
    BaseWindow* LoadWindowSync(const std::string& dlcName, const std::string& winName);
    BaseWindow* GetWindowSync(const std::string& dlcName, const std::string& windowName);
    BaseWindow* ShowWindowSync(const std::string& dlcName, const std::string& winName);
    WindowTask GetWindowAsync(const std::string& dlcName, const std::string& windowName);
    WindowTask ShowWindowAsync(const std::string& dlcName, const std::string& windowName,
                               const std::function<void(BaseWindow*)>& cb);
    // Yields an empty reference when the window is missing or is not a T; in the second case it is
    // still loaded and cached. The reference parameters are read only before the co_await.
    template <class T>
    Engine::Task<Engine::Ref<T>> GetWindowAsync(const std::string& dlcName, const std::string& windowName) {
        WindowTask load = GetWindowAsync(dlcName, windowName);
        Engine::Ref<BaseWindow> w = co_await load;
        co_return Engine::Ref<T>(dynamic_cast<T*>(w.get()));
    }
    // Goes through the typed load, so a window of another type is neither passed to the callback
    // nor shown.
    template <class T>
    Engine::Task<Engine::Ref<T>> ShowWindowAsync(const std::string& dlcName, const std::string& windowName,
                                                 const std::function<void(T*)>& cbRef) {
        // Copied because the callback is needed after the suspension, when the caller's object may
        // be gone.
        const std::function<void(T*)> cb = cbRef;
        Engine::Task<Engine::Ref<T>> load = GetWindowAsync<T>(dlcName, windowName);
        Engine::Ref<T> w = co_await load;
        if (T* t = w.get()) {
            if (cb) cb(t);
            if (w) w->Show();
        }
        co_return w;
    }
    std::shared_ptr<AsyncGetWindow> CoGetWindowAsync(const std::string& dlcName, const std::string& windowName,
                                                     std::function<void(Engine::Lua::LuaTable)> cb);
    std::shared_ptr<AsyncShowWindow> CoShowWindowAsync(const std::string& dlcName, const std::string& windowName,
                                                       std::function<void(Engine::Lua::LuaTable)> cb);
    void HideWindow(const std::string& windowName);
    void HideWindowByTag(EWindowTag tag);
    WindowTask GetWindowTask(const std::string& dlcName, const std::string& windowName);
    WindowTask LoadWindowAsync(const std::string& dlcName, const std::string& windowName);
    void AddToSorter(BaseWindow* win);
    void SetWindowSorter(WindowSorter* sorter);

    void OnDestroy() override;

private:
    // Common body of the synchronous calls; path already includes the window folder.
    BaseWindow* LoadWindowSyncImpl(const std::string& dlcName, const std::string& path);
    // Registers and parents a fresh instance; none (and the instance destroyed) when it cannot be a window.
    BaseWindow* Adopt(Engine::GameObject* instance, const std::string& path);

    std::set<std::string> mSyncLoading;  // raw names a synchronous load is taking
};

}  // namespace Tarvik
