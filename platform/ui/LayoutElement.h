/*
 * Holds per-object size overrides as plain fields, which LayoutUtility reads through
 * ILayoutElement. Setters store the value and request a rebuild, as do enabling and disabling. The
 * ignore flag takes another path: LayoutGroup looks it up while collecting its children.
 */
#pragma once
// Sizes a layout reads for this object in place of its other elements' (-1 = not set), or leaves it out.
#include "platform/core/Component.h"
#include "platform/ui/ILayoutElement.h"

namespace Engine {

class LayoutElement : public MonoBehaviour, public ILayoutElement {
public:
    bool ignoreLayout() const { return mIgnoreLayout; }
    void SetIgnoreLayout(bool v) { Set(mIgnoreLayout, v); }
    float minWidth() const override { return mMinWidth; }
    void SetMinWidth(float v) { Set(mMinWidth, v); }
    float minHeight() const override { return mMinHeight; }
    void SetMinHeight(float v) { Set(mMinHeight, v); }
    float preferredWidth() const override { return mPreferredWidth; }
    void SetPreferredWidth(float v) { Set(mPreferredWidth, v); }
    float preferredHeight() const override { return mPreferredHeight; }
    void SetPreferredHeight(float v) { Set(mPreferredHeight, v); }
    float flexibleWidth() const override { return mFlexibleWidth; }
    void SetFlexibleWidth(float v) { Set(mFlexibleWidth, v); }
    float flexibleHeight() const override { return mFlexibleHeight; }
    void SetFlexibleHeight(float v) { Set(mFlexibleHeight, v); }
    int layoutPriority() const override { return mLayoutPriority; }
    void SetLayoutPriority(int v) { Set(mLayoutPriority, v); }

    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }

private:
    friend void RegisterUITypes();
    // Requests a rebuild even when the value is unchanged or the component is disabled.
    template <class T> void Set(T& field, T v) {
        field = v;
        SetDirty();
    }
    void SetDirty();
    bool mIgnoreLayout = false;
    // A negative size is skipped by the lookup, so another component's value or the fallback 0
    // applies.
    float mMinWidth = -1, mMinHeight = -1, mPreferredWidth = -1, mPreferredHeight = -1;
    float mFlexibleWidth = -1, mFlexibleHeight = -1;
    // A higher priority wins even with a smaller size; on a tie the larger size wins.
    int mLayoutPriority = 1;
};

}  // namespace Engine
