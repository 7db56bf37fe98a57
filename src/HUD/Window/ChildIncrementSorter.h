#pragma once
// Canvases, sorting groups and masks of a sub-tree that sort above what the enclosing part of the window has
// assigned: from the highest order of its parent increment sorter (or the enclosing canvas or group) plus
// orderOffset. Nested ones form a tree per window root, fixed by the first increment pass.
#include <climits>
#include <vector>

#include "HUD/Window/OrderTable.h"
#include "HUD/Window/Orderable.h"
#include "platform/core/Component.h"

namespace Engine {
class Canvas;
class SortingGroup;
class SpriteMask;
}  // namespace Engine

namespace Tarvik {

class WindowChildSorter;

class ChildIncrementSorter : public Engine::MonoBehaviour {
public:
    static constexpr int kUnset = INT_MIN;

    int orderOffset = 0;
    bool isFreezed = false;
    Engine::Ref<WindowChildSorter> mBaseSorter;
    Engine::Ref<ChildIncrementSorter> Parent;
    // kUnset: not yet computed in this pass.
    int BaseOrder = kUnset;

    void SetTreeStructFreezed();
    void BuildTreeAndLoadOrder();
    // Applies the sorter once per pass (parents first) and returns the highest order it applied.
    static int SetDepth(ChildIncrementSorter* sorter);
    void LoadOrderable();
    void LoadIncCanvas(Engine::Canvas* canvas, bool isAdd);
    void LoadIncSorts(Engine::SortingGroup* group, bool isAdd);
    void LoadIncMasks(Engine::SpriteMask* mask, bool isAdd);

    bool HasChildren() const { return mHasChildren; }
    std::vector<ChildIncrementSorter*> Children() const;
    std::vector<Engine::Canvas*> IncCanvases() const { return mCanvas.Targets(); }
    std::vector<Engine::SortingGroup*> IncSorts() const { return mSorts.Targets(); }
    std::vector<Engine::SpriteMask*> IncMasks() const { return mMasks.Targets(); }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void CutSameOrdersByChild();

    OrderTable<Engine::Canvas, TargetOrderable<Engine::Canvas>> mCanvas;
    std::vector<Engine::Ref<ChildIncrementSorter>> mChildren;
    bool mHasChildren = false;
    OrderTable<Engine::SpriteMask, TargetOrderable<Engine::SpriteMask>> mMasks;
    OrderTable<Engine::SortingGroup, TargetOrderable<Engine::SortingGroup>> mSorts;
    int mResult = 0;
};

}  // namespace Tarvik
