/*
 * Declares groups that act as layout element and layout controller at once, which is what lets
 * them nest. As an element, a group reports totals computed from its children; as a controller, it
 * places those children in its rect. The shared base keeps the child list, the totals and the
 * record of the last arrangement, while derived groups supply the measuring and placing. Setters
 * store a value and request a pass, so the getters for sizes return old totals until that pass has
 * run.
 */
#pragma once
// Layout groups: they size themselves from their children and arrange the children inside their rect.
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/ILayoutElement.h"
#include "platform/ui/TextAnchor.h"

namespace Engine {

class RectTransform;

class LayoutGroup : public MonoBehaviour, public ILayoutElement, public ILayoutController {
public:
    ~LayoutGroup() override;
    TextAnchor childAlignment() const { return mChildAlignment; }
    // Like the other setters, this has no immediate effect on the children; a disabled group
    // catches up when it is enabled.
    void SetChildAlignment(TextAnchor a) { mChildAlignment = a; SetDirty(); }
    // left, right, top, bottom
    Vector4 padding() const { return mPadding; }
    void SetPadding(Vector4 p) {
        mPadding = p;
        SetDirty();
    }

    // Only collects the children; derived groups extend it with their own totals.
    void CalculateLayoutInputHorizontal() override;
    // Index 0 holds widths and index 1 heights, here and in the getters below.
    float minWidth() const override { return mTotalMin[0]; }
    float preferredWidth() const override { return mTotalPreferred[0]; }
    float flexibleWidth() const override { return mTotalFlexible[0]; }
    float minHeight() const override { return mTotalMin[1]; }
    float preferredHeight() const override { return mTotalPreferred[1]; }
    float flexibleHeight() const override { return mTotalFlexible[1]; }

    void OnEnable() override;
    void OnDisable() override;
    // Asks for a layout pass before the next draw.
    void SetDirty();
    // True when the children or the group's size changed since the last arrangement.
    bool NeedsLayout() override;

protected:
    friend void RegisterUITypes();
    RectTransform* rect() const;
    // Active children with a rect transform that take part in layout, in order.
    const std::vector<RectTransform*>& rectChildren() const { return mRectChildren; }
    // Stores one axis of results; the values should already include padding, since readers add
    // none.
    void SetLayoutInputForAxis(float min, float preferred, float flexible, int axis);
    // Takes the content size without padding and adds the padding itself.
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    float GetTotalMinSize(int axis) const { return mTotalMin[axis]; }
    float GetTotalPreferredSize(int axis) const { return mTotalPreferred[axis]; }
    float GetTotalFlexibleSize(int axis) const { return mTotalFlexible[axis]; }
    void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size);
    // Moves the child but keeps its current size on the axis.
    void SetChildAlongAxis(RectTransform* child, int axis, float pos);
    // Both sides together: left plus right for axis 0, top plus bottom for axis 1.
    float paddingAlong(int axis) const { return axis == 0 ? mPadding.x + mPadding.y : mPadding.z + mPadding.w; }
    float paddingStart(int axis) const { return axis == 0 ? mPadding.x : mPadding.z; }
    void Remember();

    TextAnchor mChildAlignment = TextAnchor::UpperLeft;
    Vector4 mPadding{};
    // Plain pointers, refreshed by each horizontal input step; do not rely on them after children
    // were removed or destroyed.
    std::vector<RectTransform*> mRectChildren;
    // Zero until the first input step, so a group not yet measured reports no size.
    float mTotalMin[2] = {0, 0}, mTotalPreferred[2] = {0, 0}, mTotalFlexible[2] = {0, 0};
    // What the last arrangement saw: children ids and the group's size.
    std::vector<int> mArrangedChildren;
    // A starting value that an ordinary size does not equal, so a new group asks for its first
    // arrangement.
    Vector2 mArrangedSize{-1, -1};
};

// Shared row and column logic. The derived classes differ only in the isVertical flag they pass,
// so changes here affect both.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing() const { return mSpacing; }
    void SetSpacing(float s) { mSpacing = s; SetDirty(); }
    // Children are laid out last to first.
    bool reverseArrangement() const { return mReverseArrangement; }
    // Affects placement only; totals are the same in either order.
    void SetReverseArrangement(bool v) { mReverseArrangement = v; SetDirty(); }
    bool childForceExpandWidth() const { return mChildForceExpandWidth; }
    // Gives every participating child a flexible weight of at least 1, so spare width is shared
    // even among children that ask for none.
    void SetChildForceExpandWidth(bool v) { mChildForceExpandWidth = v; SetDirty(); }
    bool childForceExpandHeight() const { return mChildForceExpandHeight; }
    void SetChildForceExpandHeight(bool v) { mChildForceExpandHeight = v; SetDirty(); }
    bool childControlWidth() const { return mChildControlWidth; }
    // When off, the group only positions children on this axis and their own width counts as
    // minimum and preferred.
    void SetChildControlWidth(bool v) { mChildControlWidth = v; SetDirty(); }
    bool childControlHeight() const { return mChildControlHeight; }
    void SetChildControlHeight(bool v) { mChildControlHeight = v; SetDirty(); }

protected:
    // Must run before SetChildrenAlongAxis for the same axis, which reads the stored totals.
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);
    void GetChildSizes(RectTransform* child, int axis, bool controlSize, bool forceExpand, float& min, float& preferred,
                       float& flexible) const;
    friend void RegisterUITypes();
    float mSpacing = 0;
    bool mReverseArrangement = false;
    // With expansion on and control off, as by default, children are spread over equal extra space
    // but keep their sizes.
    bool mChildForceExpandWidth = true;
    bool mChildForceExpandHeight = true;
    bool mChildControlWidth = false;
    bool mChildControlHeight = false;
};

// Passes false for isVertical: widths add up and the tallest child decides the height.
class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};

// Passes true for isVertical: heights add up and the widest child decides the width.
class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};

// Gives all children the same cell size and ignores their own minimum, preferred and flexible
// sizes.
class GridLayoutGroup : public LayoutGroup {
public:
    // The values are used in arithmetic: the remainder by 2 picks left or right, the quotient
    // picks top or bottom. Renumbering would break placement.
    enum class Corner : int32_t { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis : int32_t { Horizontal = 0, Vertical = 1 };
    // Flexible derives columns and rows from the rect; the other two fix one dimension and compute
    // the other from the child count.
    enum class Constraint : int32_t { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    Corner startCorner() const { return mStartCorner; }
    void SetStartCorner(Corner c) { mStartCorner = c; SetDirty(); }
    Axis startAxis() const { return mStartAxis; }
    void SetStartAxis(Axis a) { mStartAxis = a; SetDirty(); }
    Vector2 cellSize() const { return mCellSize; }
    void SetCellSize(Vector2 s) { mCellSize = s; SetDirty(); }
    Vector2 spacing() const { return mSpacing; }
    void SetSpacing(Vector2 s) { mSpacing = s; SetDirty(); }
    Constraint constraint() const { return mConstraint; }
    void SetConstraint(Constraint c) { mConstraint = c; SetDirty(); }
    int constraintCount() const { return mConstraintCount; }
    // Values below 1 become 1, since the count is used as a divisor.
    void SetConstraintCount(int n) { mConstraintCount = n < 1 ? 1 : n; SetDirty(); }

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

private:
    // Call with 0 and then 1; positions are only final after the second call.
    void SetCellsAlongAxis(int axis);
    friend void RegisterUITypes();
    Corner mStartCorner = Corner::UpperLeft;
    Axis mStartAxis = Axis::Horizontal;
    Vector2 mCellSize{100, 100};
    Vector2 mSpacing{};
    Constraint mConstraint = Constraint::Flexible;
    // Read only for the two fixed constraints.
    int mConstraintCount = 2;
};

}  // namespace Engine
