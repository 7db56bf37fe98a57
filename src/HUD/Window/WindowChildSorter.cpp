/*
 * Treats the authored sorting orders of a window part as offsets and writes them back on top of a
 * root depth. LoadOrderables fills the tables and has to run before the first sort, while
 * components still hold authored values. SetDepthImpl then applies the depth to the tables, hands
 * the same depth to the child sorters and finishes with the increment sorters, which build on the
 * orders just written. Child and increment sorters register themselves from outside and are held
 * by references that are pruned once dead.
 */
#include "HUD/Window/WindowChildSorter.h"

#include <algorithm>

#include "HUD/Window/ChildIncrementSorter.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/render/Renderer.h"
#include "platform/render/SortingGroup.h"
#include "platform/render/SpriteMask.h"
#include "platform/ui/Canvas.h"

namespace Tarvik {

namespace {

template <class T>
void DropDead(std::vector<Engine::Ref<T>>& v) {
    std::erase_if(v, [](const Engine::Ref<T>& r) { return !r; });
}

template <class C>
void Record(OrderTable<C, Orderable>& table, C* c, int order, const char* what) {
    // A component recorded twice is logged, and the order it holds at the second call replaces the
    // first.
    if (table.Set(c, Orderable{order})) Engine::Debug::LogError(std::string(what) + c->ToString());
}

// Canvases, groups and masks below an increment sorter are that sorter's.
bool UnderIncrementSorter(const Engine::Component* c) {
    return c->GetComponentInParent<ChildIncrementSorter>(true) != nullptr;
}

}  // namespace

int WindowChildSorter::SetDepthRenderer(int baseDepth, Engine::Renderer* renderer, int delta) {
    renderer->SetSortingOrder(baseDepth + delta);
    return renderer->sortingOrder();
}

int WindowChildSorter::SetDepthCanvas(int baseDepth, Engine::Canvas* canvas, int delta) {
    // Without the override a nested canvas follows its parent canvas, and the order set below
    // would have no effect.
    canvas->SetOverrideSorting(true);
    canvas->SetSortingOrder(baseDepth + delta);
    return canvas->sortingOrder();
}

int WindowChildSorter::SetDepthSortGroup(int baseDepth, Engine::SortingGroup* group, int delta) {
    group->SetSortingOrder(baseDepth + delta);
    return group->sortingOrder();
}

void WindowChildSorter::SetDepthSpriteMask(int baseDepth, Engine::SpriteMask* mask, int delta) {
    // The width is read before either end moves, so the mask keeps its range. With back 2 and
    // front 6, a base of 100 gives 102 and 106; a later base of 200 gives 202 and 206.
    const int width = mask->frontSortingOrder() - mask->backSortingOrder();
    mask->SetFrontSortingOrder(baseDepth + delta + width);
    mask->SetBackSortingOrder(baseDepth + delta);
}

void WindowChildSorter::LoadCanvas(Engine::Canvas* canvas) {
    Record(mCanvases, canvas, canvas->sortingOrder(), "Duplicated canvas: ");
}
void WindowChildSorter::LoadSortGroup(Engine::SortingGroup* group) {
    Record(mSortingGroups, group, group->sortingOrder(), "Duplicated group: ");
}
void WindowChildSorter::LoadSpriteMask(Engine::SpriteMask* mask) {
    // The back order stands for the whole mask; SetDepthSpriteMask derives the front from it.
    Record(mSpriteMasks, mask, mask->backSortingOrder(), "Duplicated mask: ");
}
void WindowChildSorter::LoadRenderer(Engine::Renderer* renderer) {
    Record(mRenderers, renderer, renderer->sortingOrder(), "Duplicated Renderer: ");
}

void WindowChildSorter::LoadOrderables() {
    Engine::GameObject* go = gameObject();
    for (Engine::Canvas* c : go->GetComponentsInChildren<Engine::Canvas>(true))
        if (!UnderIncrementSorter(c)) LoadCanvas(c);
    for (Engine::SortingGroup* g : go->GetComponentsInChildren<Engine::SortingGroup>(true))
        if (!UnderIncrementSorter(g)) LoadSortGroup(g);
    for (Engine::SpriteMask* m : go->GetComponentsInChildren<Engine::SpriteMask>(true))
        if (!UnderIncrementSorter(m)) LoadSpriteMask(m);
    // Renderers are taken without the filter, because increment sorters record only canvases,
    // groups and masks and would leave them unsorted.
    for (Engine::Renderer* r : go->GetComponentsInChildren<Engine::Renderer>(true)) LoadRenderer(r);
}

void WindowChildSorter::SetDepthImpl(int rootDepth) {
    // Stored before anything is applied: increment sorters with no enclosing canvas or group read
    // it later in this call, and ChildAutoSorter::SortSelf reads it when a part is added
    // afterwards.
    curRootDepth = rootDepth;
    // Each pass adds to the recorded order and not to the current one, so repeated sorts do not
    // pile up: an order of 5 becomes 105 at depth 100 and 305 at depth 300.
    mRenderers.ForEach([&](Engine::Renderer& r, const Orderable& o) { SetDepthRenderer(rootDepth, &r, o.originOrder); });
    mCanvases.ForEach([&](Engine::Canvas& c, const Orderable& o) { SetDepthCanvas(rootDepth, &c, o.originOrder); });
    mSortingGroups.ForEach(
        [&](Engine::SortingGroup& g, const Orderable& o) { SetDepthSortGroup(rootDepth, &g, o.originOrder); });
    mSpriteMasks.ForEach(
        [&](Engine::SpriteMask& m, const Orderable& o) { SetDepthSpriteMask(rootDepth, &m, o.originOrder); });
    DropDead(mChildSorters);
    for (size_t i = 0; i < mChildSorters.size(); ++i)
        if (WindowChildSorter* s = mChildSorters[i].get()) s->SetDepthImpl(rootDepth);
    // Comes last, because an increment sorter may take its base from a canvas or group whose order
    // was set above.
    SetDepthIncrement();
}

// Switches components on or off and leaves their orders alone, so showing them again needs no new
// sort. The same state is passed down to the child sorters.
void WindowChildSorter::Cull(bool cull) {
    mRenderers.ForEach([&](Engine::Renderer& r, const Orderable&) { r.SetEnabled(!cull); });
    mCanvases.ForEach([&](Engine::Canvas& c, const Orderable&) { c.SetEnabled(!cull); });
    mIsCulled = cull;
    DropDead(mChildSorters);
    for (size_t i = 0; i < mChildSorters.size(); ++i)
        if (WindowChildSorter* s = mChildSorters[i].get()) s->Cull(cull);
}

void WindowChildSorter::SetDepthIncrement() {
    if (mIncrementSorters.empty()) return;
    DropDead(mIncrementSorters);
    // A copy: freezing and applying never change the set, but scripts called from here might.
    const auto sorters = mIncrementSorters;
    // All are frozen before any order is applied; otherwise a parent would also write to
    // components its children own and count them in its highest order.
    for (const auto& s : sorters)
        if (s) s->SetTreeStructFreezed();
    // All are reset before the first SetDepth, which climbs to parents: one later in the list and
    // not yet reset would return its result from the previous pass.
    for (const auto& s : sorters)
        if (s) s->BaseOrder = ChildIncrementSorter::kUnset;
    for (const auto& s : sorters)
        if (s) ChildIncrementSorter::SetDepth(s.get());
}

void WindowChildSorter::LoadChildSorter(WindowChildSorter* sorter) {
    if (!sorter) {
        Engine::Debug::LogError("load sorter is null");
        return;
    }
    // Registering the same sorter again is ignored, so a pass does not visit it twice.
    for (const auto& s : mChildSorters)
        if (s.get() == sorter) return;
    mChildSorters.emplace_back(sorter);
}

void WindowChildSorter::UnloadChildSorter(WindowChildSorter* sorter) {
    if (!sorter) {
        Engine::Debug::LogError("unload sorter is null");
        return;
    }
    // Compares raw pointers because the sorter may already be destroyed when its owner unloads it;
    // other dead entries go in the same sweep.
    std::erase_if(mChildSorters, [&](const Engine::Ref<WindowChildSorter>& s) { return s.Raw() == sorter || !s; });
}

void WindowChildSorter::AddIncrementSorter(ChildIncrementSorter* s) {
    for (const auto& r : mIncrementSorters)
        if (r.get() == s) return;
    mIncrementSorters.emplace_back(s);
}

void WindowChildSorter::RemoveIncrementSorter(ChildIncrementSorter* s) {
    std::erase_if(mIncrementSorters, [&](const Engine::Ref<ChildIncrementSorter>& r) { return r.Raw() == s || !r; });
}

std::vector<ChildIncrementSorter*> WindowChildSorter::IncrementSorters() const {
    std::vector<ChildIncrementSorter*> out;
    // Dead entries are skipped and not erased, as this is const; the depth pass prunes them.
    for (const auto& r : mIncrementSorters)
        if (r) out.push_back(r.get());
    return out;
}

std::vector<WindowChildSorter*> WindowChildSorter::ChildSorters() const {
    std::vector<WindowChildSorter*> out;
    for (const auto& r : mChildSorters)
        if (r) out.push_back(r.get());
    return out;
}

// Gives null for a null pointer, another type or a component not recorded. The result points into
// a table's storage, so use it before anything is added to or removed from that table.
const Orderable* WindowChildSorter::OrderOf(const Engine::Object* component) const {
    if (auto* c = dynamic_cast<const Engine::Canvas*>(component)) return mCanvases.Find(c);
    if (auto* g = dynamic_cast<const Engine::SortingGroup*>(component)) return mSortingGroups.Find(g);
    if (auto* m = dynamic_cast<const Engine::SpriteMask*>(component)) return mSpriteMasks.Find(m);
    if (auto* r = dynamic_cast<const Engine::Renderer*>(component)) return mRenderers.Find(r);
    return nullptr;
}

}  // namespace Tarvik
