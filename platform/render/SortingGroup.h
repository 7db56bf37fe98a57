#pragma once
// Sorts every renderer below it as one unit, at its own layer and order (16 bits, clamped on write).
#include "platform/core/Component.h"
#include "platform/render/Renderer.h"

namespace Engine {

class SortingGroup : public Behaviour {
public:
    int sortingOrder() const { return mSortingOrder; }
    void SetSortingOrder(int v) { mSortingOrder = ClampSortingOrder(v); }
    int sortingLayerID() const { return mSortingLayer; }
    void SetSortingLayerID(int v) { mSortingLayer = v; }

private:
    friend void RegisterRenderTypes();
    int mSortingOrder = 0;
    int mSortingLayer = 0;
};

}  // namespace Engine
