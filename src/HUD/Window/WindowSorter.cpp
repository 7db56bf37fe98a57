/*
 * Keeps one stack of shown windows per window type and turns them into sorting depths. Each push
 * or pop ends in ReverseSortWindow, which renumbers all windows from the front, culls those behind
 * a blocking window and decides which may show a backdrop. mStackOrder holds the stacks themselves
 * and mWindowStacks finds them by type. It also parents windows under the layer that the
 * LayerManager on the same object supplies.
 */
#include "HUD/Window/WindowSorter.h"

#include <algorithm>

#include "HUD/Window/BaseWindow.h"
#include "HUD/Window/LayerManager.h"
#include "HUD/Window/WindowChildSorter.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"

namespace Tarvik {

void WindowSorter::Awake() { mLayerManager = Engine::Ref<LayerManager>(GetComponent<LayerManager>()); }

// Creates the stack on first use. The map stores a pointer into mStackOrder, so that container
// must not move its elements when it grows.
WindowSorter::WindowStack& WindowSorter::GetWindowStack(EWindowType windowType) {
    auto it = mWindowStacks.find(windowType);
    if (it != mWindowStacks.end()) return *it->second;
    mStackOrder.emplace_back(windowType, WindowStack{});
    WindowStack* s = &mStackOrder.back().second;
    mWindowStacks.emplace(windowType, s);
    return *s;
}

bool WindowSorter::RemoveFrom(WindowStack& stack, BaseWindow* win) {
    auto it = std::find_if(stack.begin(), stack.end(), [&](const Engine::Ref<BaseWindow>& r) { return r.Raw() == win; });
    if (it == stack.end()) return false;
    stack.erase(it);
    return true;
}

// Removing before adding moves a window that is already shown to the top of its type without a
// duplicate entry.
void WindowSorter::PushWindow(BaseWindow* win) {
    if (!win) return;
    WindowStack& stack = GetWindowStack(win->windowType);
    RemoveFrom(stack, win);
    stack.emplace_back(win);
    ReverseSortWindow();
}

void WindowSorter::PopWindow(BaseWindow* win) {
    if (!win) return;
    bool removed = RemoveFrom(GetWindowStack(win->windowType), win);
    // A script may have changed the type while the window was shown: it still leaves the stack holding it.
    for (auto& [type, stack] : mStackOrder) {
        if (removed) break;
        removed = RemoveFrom(stack, win);
    }
    if (!removed) {
        Engine::Debug::LogError("window没有显示:" + win->gameObject()->name());
        return;
    }
    ReverseSortWindow();
}

// Walks from the highest type down, and from the top of each stack to its bottom, so k counts
// windows from the front: the first gets kTopDepth, the next kTopDepth - kDepthStep. A window
// without a sorter still uses up a depth.
void WindowSorter::ReverseSortWindow() {
    int k = 0, blockDepth = 0, bgDepth = 0;
    for (int t = static_cast<int>(EWindowType::VersionUpdate); t >= 0; --t) {
        auto it = mWindowStacks.find(static_cast<EWindowType>(t));
        if (it == mWindowStacks.end()) continue;
        WindowStack& stack = *it->second;
        std::erase_if(stack, [](const Engine::Ref<BaseWindow>& r) { return !r; });
        for (auto w = stack.rbegin(); w != stack.rend(); ++w) {
            BaseWindow* win = w->get();
            const int depth = kTopDepth - kDepthStep * k;
            // If the second window blocks, blockDepth becomes its own depth; the strict comparison
            // below keeps it visible and culls the third. 0 means no blocker so far, so depths are
            // expected to be positive.
            if (win->BlockBehind() && depth > blockDepth) blockDepth = depth;
            // The frontmost window with an opaque backdrop sets bgDepth; those behind it are told
            // not to show theirs.
            if (win->NeedBG() && !win->TransprentBG() && depth > bgDepth) bgDepth = depth;
            WindowChildSorter* sorter = win->GetWindowRootSorter();
            if (sorter) sorter->SetDepthImpl(depth);
            const bool culled = depth < blockDepth;
            // Cull is called only when the state changes, not on every renumbering.
            if (sorter && culled != sorter->IsCulled()) sorter->Cull(culled);
            if (!culled) win->ShowBG(depth >= bgDepth);
            ++k;
        }
    }
}

std::vector<BaseWindow*> WindowSorter::GetActiveWindows() const {
    std::vector<BaseWindow*> out;
    for (const auto& [type, stack] : mStackOrder)
        for (const auto& r : stack)
            if (BaseWindow* w = r.get()) out.push_back(w);
    return out;
}

// Compares pointers without touching the window.
bool WindowSorter::HasWindow(const BaseWindow* win) const {
    for (const auto& [type, stack] : mStackOrder)
        for (const auto& r : stack)
            if (r.Raw() == win) return true;
    return false;
}

Engine::Transform* WindowSorter::GetWindowLayer(EWindowType windowType) const {
    LayerManager* lm = mLayerManager.get();
    Engine::GameObject* layer = lm ? lm->GetLayer(windowType) : nullptr;
    return layer ? layer->transform() : nullptr;
}

void WindowSorter::SetWindowLayer(BaseWindow* win) {
    if (!win) return;
    // A missing layer gives a null parent; false keeps the window's local placement under the new
    // parent.
    win->transform()->SetParent(GetWindowLayer(win->windowType), false);
}

}  // namespace Tarvik
