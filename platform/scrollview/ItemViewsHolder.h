#pragma once
// A view holder: one instantiated item root that a list binds to an item index, recycles and bins.
#include "platform/core/Object.h"
#include "platform/core/Transform.h"

namespace Engine {

class BaseItemViewsHolder : public Object {
public:
    BaseItemViewsHolder() : Object("ViewsHolder") {}
    ~BaseItemViewsHolder() override = default;

    int ItemIndex = -1;
    Ref<RectTransform> root;

    // Instantiates `tpl` under `parent`, activates it and collects its views.
    void Init(RectTransform* tpl, RectTransform* parent, int itemIndex);
    virtual void CollectViews() {}
    virtual void MarkForRebuild() { mMarked = true; }
    virtual void UnmarkForRebuild() { mMarked = false; }
    virtual void OnBeforeDestroy() {}
    // True when the root carries a content-size fitter, the one thing that resizes it when measured.
    virtual bool RootHasFitter() const;
    bool IsMarked() const { return mMarked; }

private:
    friend class ListAdapterBase;
    bool mMarked = false;
    bool mTwinQueued = false;
};

}  // namespace Engine
