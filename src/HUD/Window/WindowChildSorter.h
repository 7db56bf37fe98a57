#pragma once
// Records the authored sorting orders of everything below its object once and re-bases them on each root
// depth; culls by disabling the recorded renderers and canvases.
#include <vector>

#include "HUD/Window/OrderTable.h"
#include "HUD/Window/Orderable.h"
#include "platform/core/Component.h"

namespace Engine {
class Canvas;
class Renderer;
class SortingGroup;
class SpriteMask;
}  // namespace Engine

namespace Tarvik {

class ChildIncrementSorter;

class WindowChildSorter : public Engine::MonoBehaviour {
public:
    int curRootDepth = 0;
    std::vector<Engine::Ref<ChildIncrementSorter>> mIncrementSorters;

    virtual void Cull(bool cull);
    virtual void LoadCanvas(Engine::Canvas* canvas);
    virtual void LoadSortGroup(Engine::SortingGroup* group);
    virtual void LoadSpriteMask(Engine::SpriteMask* mask);
    virtual void LoadRenderer(Engine::Renderer* renderer);

    bool IsCulled() const { return mIsCulled; }
    int GetRootDepth() const { return curRootDepth; }
    void SetDepth(int windowRootDepth) { SetDepthImpl(windowRootDepth); }
    void SetDepthImpl(int rootDepth);
    void SetDepthIncrement();
    void LoadChildSorter(WindowChildSorter* sorter);
    void UnloadChildSorter(WindowChildSorter* sorter);
    void LoadOrderables();

    // Each setter returns the order the component holds afterwards.
    static int SetDepthRenderer(int baseDepth, Engine::Renderer* renderer, int delta);
    static int SetDepthCanvas(int baseDepth, Engine::Canvas* canvas, int delta);
    static int SetDepthSortGroup(int baseDepth, Engine::SortingGroup* group, int delta);
    // The mask keeps the width of its range.
    static void SetDepthSpriteMask(int baseDepth, Engine::SpriteMask* mask, int delta);

    std::vector<Engine::Canvas*> Canvases() const { return mCanvases.Targets(); }
    std::vector<Engine::SortingGroup*> SortingGroups() const { return mSortingGroups.Targets(); }
    std::vector<Engine::SpriteMask*> SpriteMasks() const { return mSpriteMasks.Targets(); }
    std::vector<ChildIncrementSorter*> IncrementSorters() const;
    std::vector<Engine::Renderer*> Renderers() const { return mRenderers.Targets(); }
    std::vector<WindowChildSorter*> ChildSorters() const;
    // The recorded order of a component (none when not recorded).
    const Orderable* OrderOf(const Engine::Object* component) const;

    void AddIncrementSorter(ChildIncrementSorter* s);
    void RemoveIncrementSorter(ChildIncrementSorter* s);

private:
    OrderTable<Engine::Canvas, Orderable> mCanvases;
    std::vector<Engine::Ref<WindowChildSorter>> mChildSorters;
    bool mIsCulled = false;
    OrderTable<Engine::Renderer, Orderable> mRenderers;
    OrderTable<Engine::SortingGroup, Orderable> mSortingGroups;
    OrderTable<Engine::SpriteMask, Orderable> mSpriteMasks;
};

}  // namespace Tarvik
