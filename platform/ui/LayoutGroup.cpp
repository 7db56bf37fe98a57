/*
 * Measures a group's children and places them in a row, a column or a grid. A pass has four steps
 * whose order matters: horizontal input collects the participating children and totals their
 * widths, horizontal layout applies them, then vertical input and vertical layout follow. The
 * later steps reuse the child list built by the first. The vertical layout step ends by storing
 * the group's size and child ids, which NeedsLayout compares later to notice changes nobody
 * reported.
 */
#include "platform/ui/LayoutGroup.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/LayoutUtility.h"

namespace Engine {

// Takes the group off the watch list even if OnDisable did not run first.
LayoutGroup::~LayoutGroup() { LayoutRebuilder::Untrack(this); }

RectTransform* LayoutGroup::rect() const { return dynamic_cast<RectTransform*>(transform()); }

// Tracking lets the rebuilder poll NeedsLayout. The request also picks up settings changed while
// disabled, for which SetDirty did nothing.
void LayoutGroup::OnEnable() {
    LayoutRebuilder::Track(this);
    SetDirty();
}

// Marks the rect directly, because SetDirty would drop the request if the group already counts as
// inactive here.
void LayoutGroup::OnDisable() {
    LayoutRebuilder::Untrack(this);
    // Its parent's layout may depend on this group's sizes.
    if (RectTransform* rt = rect()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void LayoutGroup::SetDirty() {
    if (!isActiveAndEnabled()) return;
    if (RectTransform* rt = rect()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

// Compares the present state with what Remember stored. Ids are matched by position, so a reorder
// counts too: stored 5, 7 against present 7, 5 differs at the first child.
bool LayoutGroup::NeedsLayout() {
    RectTransform* rt = rect();
    if (!rt) return false;
    const Rect r = rt->rect();
    // The comparison is exact, so even a tiny resize triggers a new pass.
    if (r.width != mArrangedSize.x || r.height != mArrangedSize.y) return true;
    size_t k = 0;
    for (Transform* child : rt->Children()) {
        // This filter must match the one in Remember, or the group would look changed on every
        // poll. Children that ignore layout are included in both.
        if (!child->gameObject()->activeInHierarchy() || !dynamic_cast<RectTransform*>(child)) continue;
        if (k >= mArrangedChildren.size() || mArrangedChildren[k] != child->GetInstanceID()) return true;
        ++k;
    }
    // Catches children removed from the end: two stored and one left gives 1 != 2.
    return k != mArrangedChildren.size();
}

// Must run after the vertical placement, so that the stored size is the one the children were
// arranged for. It needs a RectTransform on the group.
void LayoutGroup::Remember() {
    RectTransform* rt = rect();
    const Rect r = rt->rect();
    mArrangedSize = {r.width, r.height};
    mArrangedChildren.clear();
    for (Transform* child : rt->Children())
        if (child->gameObject()->activeInHierarchy() && dynamic_cast<RectTransform*>(child))
            mArrangedChildren.push_back(child->GetInstanceID());
}

// Rebuilds the child list that the other three steps use, so derived groups call it before
// measuring anything. Without a RectTransform the list stays empty.
void LayoutGroup::CalculateLayoutInputHorizontal() {
    mRectChildren.clear();
    RectTransform* rt = rect();
    if (!rt) return;
    for (Transform* child : rt->Children()) {
        auto* rc = dynamic_cast<RectTransform*>(child);
        if (!rc || !child->gameObject()->activeInHierarchy()) continue;
        bool ignore = false;
        // An object may carry several of these elements; one enabled element with the flag set is
        // enough to leave the child out.
        for (LayoutElement* e : child->gameObject()->GetComponents<LayoutElement>())
            if (e->isActiveAndEnabled() && e->ignoreLayout()) ignore = true;
        if (!ignore) mRectChildren.push_back(rc);
    }
}

void LayoutGroup::SetLayoutInputForAxis(float min, float preferred, float flexible, int axis) {
    mTotalMin[axis] = min;
    mTotalPreferred[axis] = preferred;
    mTotalFlexible[axis] = flexible;
}

// Finds where a block of content starts, measured from the left or top edge. With width 200,
// padding 10 on both sides, content 100 and centre alignment, the surplus is 200 - 120 = 80 and
// the start is 10 + 40 = 50. A negative surplus moves centred content past the start edge: with
// -40 the result is 10 - 20 = -10.
float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
    const float required = requiredSpaceWithoutPadding + paddingAlong(axis);
    const Rect r = rect()->rect();
    const float available = axis == 0 ? r.width : r.height;
    const float surplus = available - required;
    const float alignment = axis == 0 ? AnchorColumn(mChildAlignment) * 0.5f : AnchorRow(mChildAlignment) * 0.5f;
    return paddingStart(axis) + surplus * alignment;
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) {
    LayoutUtility::SetInsetAndSize(child, axis, pos, size);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos) { LayoutUtility::SetInset(child, axis, pos); }

// Horizontal and vertical groups.

void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform* child, int axis, bool controlSize, bool forceExpand,
                                                    float& min, float& preferred, float& flexible) const {
    // An uncontrolled child keeps its own size, so minimum and preferred are equal and it cannot
    // shrink. sizeDelta equals the real size only while the anchors coincide on the axis, which
    // placing the child ensures.
    if (!controlSize) {
        min = axis == 0 ? child->sizeDelta().x : child->sizeDelta().y;
        preferred = min;
        flexible = 0;
    } else {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    // Raises the weight to at least 1 without lowering a larger one: 0 becomes 1, while 3 stays 3.
    if (forceExpand) flexible = std::max(flexible, 1.f);
}

// Totals the children's sizes for one axis and stores them for the layout step. Along the group's
// direction sizes add up; across it the largest child decides.
void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    const float padding = paddingAlong(axis);
    const bool control = axis == 0 ? mChildControlWidth : mChildControlHeight;
    const bool expand = axis == 0 ? mChildForceExpandWidth : mChildForceExpandHeight;
    float totalMin = padding, totalPreferred = padding, totalFlexible = 0;
    // True across the direction: width in a vertical group or height in a horizontal one.
    const bool alongOtherAxis = isVertical != (axis == 1);
    const auto& children = rectChildren();
    for (RectTransform* child : children) {
        float min, preferred, flexible;
        GetChildSizes(child, axis, control, expand, min, preferred, flexible);
        if (alongOtherAxis) {
            // Padding is added to each child before comparing, as the running total already
            // contains it.
            totalMin = std::max(min + padding, totalMin);
            totalPreferred = std::max(preferred + padding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        } else {
            totalMin += min + mSpacing;
            totalPreferred += preferred + mSpacing;
            totalFlexible += flexible;
        }
    }
    // The loop adds one spacing per child, one too many. With padding 20, spacing 5 and two
    // children of 30 the sum is 20 + 35 + 35 - 5 = 85. An empty group added none, so nothing is
    // taken off.
    if (!alongOtherAxis && !children.empty()) {
        totalMin -= mSpacing;
        totalPreferred -= mSpacing;
    }
    // Keeps preferred at or above minimum, which the interpolation in SetChildrenAlongAxis depends
    // on.
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

// Places the children from the totals of CalcAlongAxis, so that must have run for the same axis
// first. Across the direction each child is fitted by itself; along it the children share the
// space.
void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
    const Rect r = rect()->rect();
    const float size = axis == 0 ? r.width : r.height;
    const bool control = axis == 0 ? mChildControlWidth : mChildControlHeight;
    const bool expand = axis == 0 ? mChildForceExpandWidth : mChildForceExpandHeight;
    const float alignment = axis == 0 ? AnchorColumn(mChildAlignment) * 0.5f : AnchorRow(mChildAlignment) * 0.5f;
    const bool alongOtherAxis = isVertical != (axis == 1);
    // A copy, so that reversing does not disturb the list the other steps share.
    std::vector<RectTransform*> children = rectChildren();
    if (mReverseArrangement) std::reverse(children.begin(), children.end());
    if (alongOtherAxis) {
        const float inner = size - paddingAlong(axis);
        for (RectTransform* child : children) {
            float min, preferred, flexible;
            GetChildSizes(child, axis, control, expand, min, preferred, flexible);
            // With size 100, padding 20, minimum 20 and preferred 50, a child gets 50, or the full
            // inner 80 if it is flexible. The minimum wins over the inner size, so a child may
            // overflow. The inner max keeps the upper bound from falling below the lower, which
            // std::clamp requires.
            const float required = std::clamp(inner, min, std::max(min, flexible > 0 ? size : preferred));
            const float start = GetStartOffset(axis, required);
            if (control) {
                SetChildAlongAxis(child, axis, start, required);
            } else {
                const float own = axis == 0 ? child->sizeDelta().x : child->sizeDelta().y;
                // The child keeps its size and is aligned within its slot: a slot of 80 and an own
                // size of 50, centred, shift it by 15.
                SetChildAlongAxis(child, axis, start + (required - own) * alignment);
            }
        }
        return;
    }
    float pos = paddingStart(axis);
    float flexibleMultiplier = 0;
    // The preferred total already includes padding and spacing, so the surplus is truly free
    // space.
    const float surplus = size - GetTotalPreferredSize(axis);
    if (surplus > 0) {
        // With no flexible child the row or column moves as one block. GetStartOffset adds the
        // padding again, so it is subtracted first. Otherwise the surplus is split by weight: 100
        // spare over weights 1 and 3 gives a multiplier of 25, hence 25 and 75 extra.
        if (GetTotalFlexibleSize(axis) == 0)
            pos = GetStartOffset(axis, GetTotalPreferredSize(axis) - paddingAlong(axis));
        else if (GetTotalFlexibleSize(axis) > 0)
            flexibleMultiplier = surplus / GetTotalFlexibleSize(axis);
    }
    float lerp = 0;
    // Below the preferred total, children shrink evenly toward their minimum. For size 150 between
    // 100 and 200 the factor is 0.5, so a child of 40 to 80 gets 60. The check avoids dividing by
    // zero; below the minimum total the factor is 0 and the children overflow.
    if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
        lerp = Mathf::Clamp01((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)));
    for (RectTransform* child : children) {
        float min, preferred, flexible;
        GetChildSizes(child, axis, control, expand, min, preferred, flexible);
        float childSize = min + (preferred - min) * lerp + flexible * flexibleMultiplier;
        if (control) {
            SetChildAlongAxis(child, axis, pos, childSize);
        } else {
            const float own = axis == 0 ? child->sizeDelta().x : child->sizeDelta().y;
            SetChildAlongAxis(child, axis, pos + (childSize - own) * alignment);
        }
        // Advances by the slot, not the child's own size, so uncontrolled children keep even
        // shares.
        pos += childSize + mSpacing;
    }
}

// The base call comes first because CalcAlongAxis reads the list it fills.
void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}
void HorizontalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, false); }
void HorizontalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, false); }
// Last step of the pass, hence Remember here and not in the horizontal one.
void HorizontalLayoutGroup::SetLayoutVertical() {
    SetChildrenAlongAxis(1, false);
    Remember();
}

void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, true);
}
void VerticalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, true); }
void VerticalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, true); }
void VerticalLayoutGroup::SetLayoutVertical() {
    SetChildrenAlongAxis(1, true);
    Remember();
}

// Grid.

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    // Guards the divisions below, as the field can also be written without going through the
    // setter.
    const int constraints = std::max(1, mConstraintCount);
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int count = static_cast<int>(rectChildren().size());
    int minColumns = 0, preferredColumns = 0;
    if (mConstraint == Constraint::FixedColumnCount) {
        minColumns = preferredColumns = constraints;
    } else if (mConstraint == Constraint::FixedRowCount) {
        // Rounds up: 7 children in 3 rows need 3 columns. The small subtraction keeps a quotient
        // just above a whole number from adding a column.
        minColumns = preferredColumns = static_cast<int>(std::ceil(count / static_cast<float>(constraints) - 0.001f));
    } else {
        // Can shrink to one column but prefers a roughly square grid: 7 children give a root of
        // about 2.65, so 3 columns.
        minColumns = 1;
        preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    }
    // Flexible is -1, so size lookups skip the grid's value.
    SetLayoutInputForAxis(paddingAlong(0) + (mCellSize.x + mSpacing.x) * minColumns - mSpacing.x,
                          paddingAlong(0) + (mCellSize.x + mSpacing.x) * preferredColumns - mSpacing.x, -1, 0);
}

// In flexible mode the row count depends on the group's current width, so the horizontal layout
// step must have run before.
void GridLayoutGroup::CalculateLayoutInputVertical() {
    const int constraints = std::max(1, mConstraintCount);
    const int count = static_cast<int>(rectChildren().size());
    int minRows = 0;
    if (mConstraint == Constraint::FixedColumnCount) {
        minRows = static_cast<int>(std::ceil(count / static_cast<float>(constraints) - 0.001f));
    } else if (mConstraint == Constraint::FixedRowCount) {
        minRows = constraints;
    } else {
        const float width = rect()->rect().width;
        const float step = mCellSize.x + mSpacing.x;
        // n cells need only n - 1 gaps, so one spacing is added before dividing: width 320 with
        // step 110 gives 330 / 110 = 3 columns. At least one column is kept for the division
        // below; a step of zero or less puts all children in one row.
        const int cellsX = step <= 0 ? std::max(1, count)
                                     : std::max(1, static_cast<int>(std::floor((width - paddingAlong(0) + mSpacing.x + 0.001f) / step)));
        // Integer rounding up: 7 children in 3 columns give (7 + 2) / 3 = 3 rows.
        minRows = (count + cellsX - 1) / cellsX;
    }
    const float space = paddingAlong(1) + (mCellSize.y + mSpacing.y) * minRows - mSpacing.y;
    SetLayoutInputForAxis(space, space, -1, 1);
}

void GridLayoutGroup::SetLayoutHorizontal() { SetCellsAlongAxis(0); }
void GridLayoutGroup::SetLayoutVertical() {
    SetCellsAlongAxis(1);
    Remember();
}

// Axis 0 only sizes the cells; axis 1 places them on both axes, so the second call completes the
// work of the first.
void GridLayoutGroup::SetCellsAlongAxis(int axis) {
    const auto& children = rectChildren();
    const int count = static_cast<int>(children.size());
    if (axis == 0) {
        // Sizes first; positions with the vertical pass, once both sizes are known.
        for (RectTransform* child : children) {
            SetChildAlongAxis(child, 0, 0, mCellSize.x);
            SetChildAlongAxis(child, 1, 0, mCellSize.y);
        }
        return;
    }
    // With no children the clamps below would have an upper bound of 0 under a lower bound of 1,
    // which std::clamp does not allow.
    if (count == 0) return;
    const int constraints = std::max(1, mConstraintCount);
    const Rect r = rect()->rect();
    int cellsX = 1, cellsY = 1;
    auto fit = [&](float size, float cell, float spacing, float padding) {
        const float step = cell + spacing;
        // A step of zero or less means no limit; the count caps it further down.
        return step <= 0 ? INT_MAX : std::max(1, static_cast<int>(std::floor((size - padding + spacing + 0.001f) / step)));
    };
    if (mConstraint == Constraint::FixedColumnCount) {
        cellsX = constraints;
        // The other dimension is rounded up: 7 children in 3 columns give 2 + 1 = 3 rows.
        if (count > cellsX) cellsY = count / cellsX + (count % cellsX > 0 ? 1 : 0);
    } else if (mConstraint == Constraint::FixedRowCount) {
        cellsY = constraints;
        if (count > cellsY) cellsX = count / cellsY + (count % cellsY > 0 ? 1 : 0);
    } else {
        cellsX = fit(r.width, mCellSize.x, mSpacing.x, paddingAlong(0));
        cellsY = fit(r.height, mCellSize.y, mSpacing.y, paddingAlong(1));
    }
    // No more columns or rows than children, so 2 children under a constraint of 5 use 2 and are
    // aligned as such.
    cellsX = std::min(cellsX, count);
    cellsY = std::min(cellsY, count);
    // Splits the corner by its enum value: odd values start at the right, values from 2 up start
    // at the bottom.
    const int cornerX = static_cast<int>(mStartCorner) % 2, cornerY = static_cast<int>(mStartCorner) / 2;
    int perMainAxis, actualX, actualY;
    if (mStartAxis == Axis::Horizontal) {
        perMainAxis = cellsX;
        actualX = std::clamp(cellsX, 1, count);
        // Limits the rows to those the children fill, so alignment works on the occupied block
        // instead of the space that would fit.
        actualY = std::clamp(cellsY, 1, (count + perMainAxis - 1) / perMainAxis);
    } else {
        perMainAxis = cellsY;
        actualY = std::clamp(cellsY, 1, count);
        actualX = std::clamp(cellsX, 1, (count + perMainAxis - 1) / perMainAxis);
    }
    const float requiredX = actualX * mCellSize.x + (actualX - 1) * mSpacing.x;
    const float requiredY = actualY * mCellSize.y + (actualY - 1) * mSpacing.y;
    const float startX = GetStartOffset(0, requiredX), startY = GetStartOffset(1, requiredY);
    for (int i = 0; i < count; ++i) {
        // With 3 per line, child 5 lands in column 2, row 1 when filling rows, and in column 1,
        // row 2 when filling columns.
        int x = mStartAxis == Axis::Horizontal ? i % perMainAxis : i / perMainAxis;
        int y = mStartAxis == Axis::Horizontal ? i / perMainAxis : i % perMainAxis;
        // Mirrors the index: in 3 columns the first child moves from column 0 to column 2.
        if (cornerX == 1) x = actualX - 1 - x;
        if (cornerY == 1) y = actualY - 1 - y;
        SetChildAlongAxis(children[static_cast<size_t>(i)], 0, startX + (mCellSize.x + mSpacing.x) * x, mCellSize.x);
        SetChildAlongAxis(children[static_cast<size_t>(i)], 1, startY + (mCellSize.y + mSpacing.y) * y, mCellSize.y);
    }
}

}  // namespace Engine
