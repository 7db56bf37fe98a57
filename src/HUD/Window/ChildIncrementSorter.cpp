/*
 * Sorts a sub-tree above whatever encloses it. On waking, a sorter finds its window sorter and its
 * nearest parent sorter, then records the orders of the components below it. The window sorter
 * drives each pass from SetDepthIncrement: it freezes the tree, which leaves shared components to
 * the deepest sorter, clears every BaseOrder and calls SetDepth. SetDepth works out parents first,
 * because a child starts from the highest order its parent applied.
 */
#include "HUD/Window/ChildIncrementSorter.h"

#include <algorithm>

#include "HUD/Window/WindowChildSorter.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/render/SortingGroup.h"
#include "platform/render/SpriteMask.h"
#include "platform/ui/Canvas.h"

namespace Tarvik {

namespace {

template <class C>
void LoadInc(OrderTable<C, TargetOrderable<C>>& table, C* c, int order, bool isAdd, const char* what) {
    if (!c) return;
    if (!isAdd) {
        table.Remove(c);
        return;
    }
    if (table.Set(c, TargetOrderable<C>{Engine::Ref<C>(c), order})) Engine::Debug::LogError(std::string(what) + c->ToString());
}

// Removes from `from` every component `by` also holds.
template <class C>
void Cut(OrderTable<C, TargetOrderable<C>>& from, OrderTable<C, TargetOrderable<C>>& by) {
    by.ForEach([&](C& c, const TargetOrderable<C>&) { from.Remove(&c); });
}

}  // namespace

void ChildIncrementSorter::Awake() { BuildTreeAndLoadOrder(); }

void ChildIncrementSorter::Start() {
    if (WindowChildSorter* base = mBaseSorter.get()) base->SetDepthIncrement();
}

void ChildIncrementSorter::OnDestroy() {
    if (WindowChildSorter* base = mBaseSorter.get()) base->RemoveIncrementSorter(this);
    // Matched by raw pointer, because a reference to an object that is being destroyed may already
    // count as empty.
    if (ChildIncrementSorter* p = Parent.get())
        std::erase_if(p->mChildren, [&](const Engine::Ref<ChildIncrementSorter>& r) { return r.Raw() == this || !r; });
}

void ChildIncrementSorter::BuildTreeAndLoadOrder() {
    mBaseSorter = Engine::Ref<WindowChildSorter>(GetComponentInParent<WindowChildSorter>(true));
    if (Engine::Transform* up = transform()->parent()) {
        Parent = Engine::Ref<ChildIncrementSorter>(up->gameObject()->GetComponentInParent<ChildIncrementSorter>(true));
        if (ChildIncrementSorter* p = Parent.get()) {
            p->mHasChildren = true;
            p->mChildren.emplace_back(this);
        }
    }
    // Without a window sorter nothing is recorded, as no pass would ever reach this sorter.
    if (WindowChildSorter* base = mBaseSorter.get()) {
        base->AddIncrementSorter(this);
        LoadOrderable();
    }
}

void ChildIncrementSorter::LoadOrderable() {
    Engine::GameObject* go = gameObject();
    // Includes inactive objects and also what nested increment sorters record for themselves; the
    // overlap stays until CutSameOrdersByChild removes it.
    for (Engine::Canvas* c : go->GetComponentsInChildren<Engine::Canvas>(true)) LoadIncCanvas(c, true);
    for (Engine::SortingGroup* g : go->GetComponentsInChildren<Engine::SortingGroup>(true)) LoadIncSorts(g, true);
    for (Engine::SpriteMask* m : go->GetComponentsInChildren<Engine::SpriteMask>(true)) LoadIncMasks(m, true);
}

void ChildIncrementSorter::LoadIncCanvas(Engine::Canvas* canvas, bool isAdd) {
    LoadInc(mCanvas, canvas, canvas ? canvas->sortingOrder() : 0, isAdd, "Duplicated canvas: ");
}
void ChildIncrementSorter::LoadIncSorts(Engine::SortingGroup* group, bool isAdd) {
    LoadInc(mSorts, group, group ? group->sortingOrder() : 0, isAdd, "Duplicated group: ");
}
void ChildIncrementSorter::LoadIncMasks(Engine::SpriteMask* mask, bool isAdd) {
    LoadInc(mMasks, mask, mask ? mask->backSortingOrder() : 0, isAdd, "Duplicated mask: ");
}

std::vector<ChildIncrementSorter*> ChildIncrementSorter::Children() const {
    std::vector<ChildIncrementSorter*> out;
    for (const auto& r : mChildren)
        if (r) out.push_back(r.get());
    return out;
}

void ChildIncrementSorter::CutSameOrdersByChild() {
    // By every sorter below, not the children alone: a child cut already no longer lists its children's entries.
    std::vector<ChildIncrementSorter*> below = Children();
    // Walks by index because the loop appends to the vector it reads, level by level, until no
    // sorter below is left.
    for (size_t i = 0; i < below.size(); ++i) {
        ChildIncrementSorter* s = below[i];
        Cut(mCanvas, s->mCanvas);
        Cut(mSorts, s->mSorts);
        Cut(mMasks, s->mMasks);
        for (ChildIncrementSorter* c : s->Children()) below.push_back(c);
    }
}

void ChildIncrementSorter::SetTreeStructFreezed() {
    // The climb starts at leaves only; a sorter with children is cut and frozen on the way up from
    // one of them.
    if (isFreezed || mHasChildren) return;
    for (ChildIncrementSorter* up = Parent.get(); up; up = up->Parent.get()) {
        // A frozen sorter is not cut a second time, but the climb goes on, since one further up
        // may still be open.
        if (up->isFreezed) continue;
        up->CutSameOrdersByChild();
        up->isFreezed = true;
    }
    isFreezed = true;
}

int ChildIncrementSorter::SetDepth(ChildIncrementSorter* sorter) {
    if (!sorter) return 0;
    // A set BaseOrder marks the sorter as done in this pass, so a parent shared by several
    // children is applied once and hands each of them the same result.
    if (sorter->BaseOrder != kUnset) return sorter->mResult;
    int base;
    if (ChildIncrementSorter* parent = sorter->Parent.get()) {
        base = SetDepth(parent);
    } else {
        bool have = false;
        int candidate = 0;
        Engine::GameObject* own = sorter->gameObject();
        // The lookup may return a canvas on this very object. That one is sorted here itself, so
        // it cannot serve as the base.
        if (Engine::Canvas* c = sorter->GetComponentInParent<Engine::Canvas>(true); c && c->gameObject() != own) {
            candidate = c->sortingOrder();
            have = true;
        }
        // The higher of the enclosing canvas and group wins: with a canvas at 20 and a group at 35
        // the base is 35. With neither, the window sorter's curRootDepth is used.
        if (Engine::SortingGroup* g = sorter->GetComponentInParent<Engine::SortingGroup>(true);
            g && g->gameObject() != own && (!have || g->sortingOrder() > candidate)) {
            candidate = g->sortingOrder();
            have = true;
        }
        WindowChildSorter* root = sorter->mBaseSorter.get();
        base = have ? candidate : (root ? root->curRootDepth : 0);
    }
    // Example: a parent result of 120 and an orderOffset of 5 give 125. Canvases recorded at 0 and
    // 3 then get 125 and 128, and a child sorter starts from 128 plus its own offset.
    sorter->BaseOrder = base + sorter->orderOffset;
    const int b = sorter->BaseOrder;
    bool applied = false;
    int highest = INT_MIN;
    sorter->mCanvas.ForEach([&](Engine::Canvas& c, const TargetOrderable<Engine::Canvas>& o) {
        highest = std::max(highest, WindowChildSorter::SetDepthCanvas(b, &c, o.originOrder));
        applied = true;
    });
    sorter->mSorts.ForEach([&](Engine::SortingGroup& g, const TargetOrderable<Engine::SortingGroup>& o) {
        highest = std::max(highest, WindowChildSorter::SetDepthSortGroup(b, &g, o.originOrder));
        applied = true;
    });
    // Masks are moved along but do not raise the result, so children stack above canvases and
    // groups only.
    sorter->mMasks.ForEach([&](Engine::SpriteMask& m, const TargetOrderable<Engine::SpriteMask>& o) {
        WindowChildSorter::SetDepthSpriteMask(b, &m, o.originOrder);
    });
    // With no canvas or group applied, highest is still INT_MIN, so the base itself is passed on
    // to the children.
    sorter->mResult = applied ? highest : b;
    return sorter->mResult;
}

}  // namespace Tarvik
