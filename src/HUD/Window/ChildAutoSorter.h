#pragma once
// On the root of a sub-template instantiated into a window at run time: gives it its own child sorter,
// registers that with the window's root sorter and sorts it once when it starts.
#include "platform/core/Component.h"

namespace Tarvik {

class WindowChildSorter;

class ChildAutoSorter : public Engine::MonoBehaviour {
public:
    Engine::Ref<WindowChildSorter> mRootSorter;
    Engine::Ref<WindowChildSorter> mSorter;

    WindowChildSorter* GetChildSorter() const { return mSorter.get(); }
    void SortSelf();

    void Awake() override;
    void Start() override { SortSelf(); }
    void OnDestroy() override;
};

}  // namespace Tarvik
