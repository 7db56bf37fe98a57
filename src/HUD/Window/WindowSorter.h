#pragma once
// One stack of shown windows per window type. After every push and pop it walks all stacks from the top-most
// type down, gives each window its root depth (19800, then 200 less per window), culls the windows under the
// top-most blocking window and chooses which windows show their own background.
#include <list>
#include <map>
#include <vector>

#include "HUD/Window/EWindowType.h"
#include "platform/core/Component.h"

class LayerManager;
namespace Engine {
class Transform;
}

namespace Tarvik {

class BaseWindow;

class WindowSorter : public Engine::MonoBehaviour {
public:
    static constexpr int kTopDepth = 19800;
    static constexpr int kDepthStep = 200;

    using WindowStack = std::vector<Engine::Ref<BaseWindow>>;

    Engine::Ref<LayerManager> mLayerManager;

    // Created empty on first request, never removed.
    WindowStack& GetWindowStack(EWindowType windowType);
    void PushWindow(BaseWindow* win);
    void PopWindow(BaseWindow* win);
    void SortWindow() { ReverseSortWindow(); }
    void ReverseSortWindow();
    // Every stacked window: stack after stack in creation order, each bottom first.
    std::vector<BaseWindow*> GetActiveWindows() const;
    Engine::Transform* GetWindowLayer(EWindowType windowType) const;
    void SetWindowLayer(BaseWindow* win);
    // The window is in one of the stacks.
    bool HasWindow(const BaseWindow* win) const;

    void Awake() override;

private:
    bool RemoveFrom(WindowStack& stack, BaseWindow* win);

    // Stacks in creation order; the map finds them by type.
    std::list<std::pair<EWindowType, WindowStack>> mStackOrder;
    std::map<EWindowType, WindowStack*> mWindowStacks;
};

}  // namespace Tarvik
