/*
 * Links a run-time part to the sorter above it, so that later depth passes from that root reach
 * it; its first sort comes from SortSelf, which applies the root's current depth.
 */
#include "HUD/Window/ChildAutoSorter.h"

#include "HUD/Window/BaseWindow.h"
#include "HUD/Window/WindowChildSorter.h"
#include "platform/core/GameObject.h"

namespace Tarvik {

void ChildAutoSorter::Awake() {
    if (BaseWindow* w = GetComponentInParent<BaseWindow>(true)) {
        mRootSorter = Engine::Ref<WindowChildSorter>(w->GetWindowRootSorter());
    } else if (Engine::Transform* up = transform()->parent()) {
        // Searches from the parent, so that a sorter on this object is not taken for its own root.
        mRootSorter = Engine::Ref<WindowChildSorter>(up->gameObject()->GetComponentInParent<WindowChildSorter>(true));
    }
    WindowChildSorter* own = GetComponent<WindowChildSorter>();
    if (!own) own = gameObject()->AddComponent<WindowChildSorter>();
    mSorter = Engine::Ref<WindowChildSorter>(own);
    // Recorded before any sort, while the components still hold their authored orders.
    own->LoadOrderables();
    if (WindowChildSorter* root = mRootSorter.get()) root->LoadChildSorter(own);
}

void ChildAutoSorter::SortSelf() {
    WindowChildSorter* root = mRootSorter.get();
    WindowChildSorter* own = mSorter.get();
    if (root && own) own->SetDepthImpl(root->curRootDepth);
}

void ChildAutoSorter::OnDestroy() {
    if (WindowChildSorter* root = mRootSorter.get()) root->UnloadChildSorter(mSorter.Raw());  // identity only: it may go first
}

}  // namespace Tarvik
