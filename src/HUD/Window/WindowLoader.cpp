/*
 * Finds, loads, shows and hides windows by name. Synchronous calls put the window folder in front
 * of the name and go through LoadWindowSyncImpl; asynchronous ones take the path as given and go
 * through GetWindowTask, which lets callers of one path share a running load. Both routes end in
 * Adopt, which alone fills mLoadedWindowDic, so one raw name has at most one live window there.
 * mSyncLoading settles which load wins when the two routes meet on a name, and OnDestroy drops the
 * cache, after which lookups find nothing.
 */
#include "HUD/Window/WindowLoader.h"

#include "BaseFrame/FileSystem/FileSystem.h"
#include "HUD/Window/AsyncGetWindow.h"
#include "HUD/Window/AsyncShowWindow.h"
#include "HUD/Window/WindowSorter.h"
#include "platform/assets/TemplateAsset.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"

namespace Tarvik {

namespace {
void LogMissingDlc(const std::string& dlcName, const std::string& path) {
    Engine::Debug::LogError("加载window时Dlc不存在dlc:" + dlcName + " win:" + path);
}
}  // namespace

// Keeps the part after the last slash, up to its first dot: "UIWindow/Shop/Shop.prefab" gives
// "Shop", and so does plain "Shop". Names and paths therefore reach the same cache entry, and two
// paths with the same last part count as one window.
std::string WindowLoader::GetRawWindowName(const std::string& winName) {
    const auto slash = winName.find_last_of('/');
    std::string last = slash == std::string::npos ? winName : winName.substr(slash + 1);
    const auto dot = last.find('.');
    return dot == std::string::npos ? last : last.substr(0, dot);
}

// Returns null for an unknown name, for a window destroyed since it was cached, and once OnDestroy
// has dropped the cache.
BaseWindow* WindowLoader::FindWindow(const std::string& windowName) const {
    if (!mLoadedWindowDic) return nullptr;
    auto it = mLoadedWindowDic->find(GetRawWindowName(windowName));
    return it == mLoadedWindowDic->end() ? nullptr : it->second.get();
}

std::optional<Engine::Lua::LuaTable> WindowLoader::FindLuaWindow(const std::string& windowName) const {
    BaseWindow* w = FindWindow(windowName);
    if (!w) return std::nullopt;
    return w->Table();
}

bool WindowLoader::IsActiveWindow(const std::string& windowName) const {
    BaseWindow* w = FindWindow(windowName);
    return w && w->IsActive();
}

// Takes over the instance: it either ends up cached and parented, or is destroyed here with null
// returned, so callers never clean up. It is refused when the loader is already torn down, when it
// has no BaseWindow, when its type has no layer, or when its name is taken.
BaseWindow* WindowLoader::Adopt(Engine::GameObject* instance, const std::string& path) {
    if (!instance) return nullptr;
    if (!mLoadedWindowDic) {
        Engine::Object::DestroyImmediate(instance);
        return nullptr;
    }
    BaseWindow* win = instance->GetComponent<BaseWindow>();
    if (!win) {
        Engine::Object::DestroyImmediate(instance);
        return nullptr;
    }
    if (!HasWindowLayer(win->windowType)) {
        Engine::Debug::LogError("window " + path + " has a window type without layer: " +
                                std::to_string(static_cast<int>(win->windowType)));
        Engine::Object::DestroyImmediate(instance);
        return nullptr;
    }
    const std::string raw = GetRawWindowName(path);
    // The lookup creates an empty entry when the name is new. If the instance is then refused, the
    // entry stays empty, which FindWindow reports as not loaded.
    auto& slot = (*mLoadedWindowDic)[raw];
    // A window destroyed by other code leaves its name free.
    if (slot || mSyncLoading.count(raw)) {
        Engine::Object::DestroyImmediate(instance);
        return nullptr;
    }
    slot = Engine::Ref<BaseWindow>(win);
    AddToSorter(win);
    return win;
}

BaseWindow* WindowLoader::LoadWindowSyncImpl(const std::string& dlcName, const std::string& path) {
    if (BaseWindow* cached = FindWindow(path)) return cached;
    auto dlc = FileSystem::Get().GetDLC(dlcName);
    if (!dlc) {
        LogMissingDlc(dlcName, path);
        return nullptr;
    }
    // Completing an asynchronous load of the path here resumes its waiters at once: the name stays this load's.
    const std::string raw = GetRawWindowName(path);
    mSyncLoading.insert(raw);
    BaseWindow* w = nullptr;
    if (dlc->GetAsset<Engine::TemplateAsset>(path)) {
        // The name must be released before Adopt runs, or Adopt would find it in mSyncLoading and
        // destroy this load's own instance.
        mSyncLoading.erase(raw);
        w = Adopt(dlc->Instantiate<Engine::GameObject>(path, nullptr, nullptr), path);
    }
    // Covers the case where the asset was not found; after a successful load the name is already
    // gone and this does nothing.
    mSyncLoading.erase(raw);
    return w;
}

BaseWindow* WindowLoader::LoadWindowSync(const std::string& dlcName, const std::string& winName) {
    return LoadWindowSyncImpl(dlcName, GetWindowPath(winName));
}

// Leaves the window loaded but inactive, unless it came from the cache and is being shown, in
// which case it stays visible.
BaseWindow* WindowLoader::GetWindowSync(const std::string& dlcName, const std::string& windowName) {
    BaseWindow* w = LoadWindowSyncImpl(dlcName, GetWindowPath(windowName));
    if (w && !w->IsShowing()) w->gameObject()->SetActive(false);
    return w;
}

BaseWindow* WindowLoader::ShowWindowSync(const std::string& dlcName, const std::string& winName) {
    BaseWindow* w = LoadWindowSyncImpl(dlcName, GetWindowPath(winName));
    if (w) w->Show();
    return w;
}

// Coroutines here take references and copy them before their first suspension (see AsyncWindowLoad.cpp).
WindowLoader::WindowTask WindowLoader::LoadWindowAsync(const std::string& dlcNameRef, const std::string& windowNameRef) {
    const std::string dlcName = dlcNameRef, windowName = windowNameRef;
    auto dlc = FileSystem::Get().GetDLC(dlcName);
    if (!dlc) {
        LogMissingDlc(dlcName, windowName);
        co_return Engine::Ref<BaseWindow>();
    }
    // The loader may be destroyed while the load is suspended, so it is reached through this
    // reference afterwards and checked before Adopt is called.
    Engine::Ref<WindowLoader> self(this);
    Engine::Task<Engine::TemplateAsset*> load = dlc->GetAssetAsync<Engine::TemplateAsset>(windowName);
    Engine::TemplateAsset* t = co_await load;
    if (!t || !self) co_return Engine::Ref<BaseWindow>();
    co_return Engine::Ref<BaseWindow>(self->Adopt(dlc->Instantiate<Engine::GameObject>(windowName, nullptr, nullptr), windowName));
}

// Joins a running load of the same path or starts one. Two requests for "UIWindow/Shop" before the
// first completes get the same task, hence one instance and one result. The key is the full path,
// not the raw name.
WindowLoader::WindowTask WindowLoader::GetWindowTask(const std::string& dlcName, const std::string& windowName) {
    auto it = mWindowTaskDic->find(windowName);
    if (it != mWindowTaskDic->end()) return it->second;
    WindowTask task = LoadWindowAsync(dlcName, windowName);
    // A task that finished at once, as with a missing package, is not recorded: there is nothing
    // left to share.
    if (task.IsCompleted()) return task;
    mWindowTaskDic->emplace(windowName, task);
    Engine::Ref<WindowLoader> self(this);
    auto state = task.State();
    task.OnCompleted([self, windowName, state] {
        WindowLoader* l = self.get();
        if (!l || !l->mWindowTaskDic) return;
        // Removes the entry only if it still holds this very task; after a clear, the same path
        // may already belong to a newer load.
        auto e = l->mWindowTaskDic->find(windowName);
        if (e != l->mWindowTaskDic->end() && e->second.State() == state) l->mWindowTaskDic->erase(e);
    });
    return task;
}

WindowLoader::WindowTask WindowLoader::GetWindowAsync(const std::string& dlcName, const std::string& windowName) {
    if (BaseWindow* cached = FindWindow(windowName)) return WindowTask::FromResult(Engine::Ref<BaseWindow>(cached));
    return GetWindowTask(dlcName, windowName);
}

WindowLoader::WindowTask WindowLoader::ShowWindowAsync(const std::string& dlcName, const std::string& windowName,
                                                       const std::function<void(BaseWindow*)>& cbRef) {
    const std::function<void(BaseWindow*)> cb = cbRef;
    WindowTask load = GetWindowAsync(dlcName, windowName);
    Engine::Ref<BaseWindow> w = co_await load;
    if (BaseWindow* win = w.get()) {
        if (cb) cb(win);
        // The callback runs before the window is shown and may destroy it, hence the second check.
        if (w) w->Show();
    }
    co_return w;
}

std::shared_ptr<AsyncGetWindow> WindowLoader::CoGetWindowAsync(const std::string& dlcName, const std::string& windowName,
                                                               std::function<void(Engine::Lua::LuaTable)> cb) {
    return AsyncGetWindow::Start(dlcName, GetWindowPath(windowName), std::move(cb));
}

std::shared_ptr<AsyncShowWindow> WindowLoader::CoShowWindowAsync(const std::string& dlcName, const std::string& windowName,
                                                                 std::function<void(Engine::Lua::LuaTable)> cb) {
    return AsyncShowWindow::Start(dlcName, GetWindowPath(windowName), std::move(cb));
}

void WindowLoader::HideWindow(const std::string& windowName) {
    BaseWindow* w = FindWindow(windowName);
    if (w && w->IsActive()) w->Hide();
}

void WindowLoader::HideWindowByTag(EWindowTag tag) {
    // Matches are gathered first, so the map is not being walked while Hide runs. The second get()
    // skips a window that an earlier Hide destroyed.
    std::vector<Engine::Ref<BaseWindow>> hits;
    if (!mLoadedWindowDic) return;
    for (const auto& [name, ref] : *mLoadedWindowDic)
        if (BaseWindow* w = ref.get(); w && w->tag == tag && w->mIsShowing) hits.push_back(ref);
    for (const auto& r : hits)
        if (BaseWindow* w = r.get()) w->Hide();
}

void WindowLoader::SetWindowSorter(WindowSorter* sorter) { mWinSorter = Engine::Ref<WindowSorter>(sorter); }

void WindowLoader::AddToSorter(BaseWindow* win) {
    if (WindowSorter* s = mWinSorter.get()) s->SetWindowLayer(win);
}

// Resetting the cache, not just emptying it, is what tells a late Adopt to destroy its instance.
// The task map is only emptied, so completion callbacks still find a valid map and no entry.
void WindowLoader::OnDestroy() {
    if (mWindowTaskDic) mWindowTaskDic->clear();
    if (mLoadedWindowDic) mLoadedWindowDic->clear();
    mLoadedWindowDic.reset();
}

}  // namespace Tarvik
