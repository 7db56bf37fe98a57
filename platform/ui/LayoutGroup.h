#pragma once
// Layout groups (data): how children are arranged inside the group's rect.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/TextAnchor.h"

namespace Engine {

class LayoutGroup : public MonoBehaviour {
public:
    TextAnchor childAlignment() const { return mChildAlignment; }
    void SetChildAlignment(TextAnchor a) { mChildAlignment = a; }
    // left, right, top, bottom
    Vector4 padding() const { return mPadding; }
    void SetPadding(Vector4 p) { mPadding = p; }

protected:
    friend void RegisterUITypes();
    TextAnchor mChildAlignment = TextAnchor::UpperLeft;
    Vector4 mPadding{};
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing() const { return mSpacing; }
    void SetSpacing(float s) { mSpacing = s; }
    // Children are laid out last to first.
    bool reverseArrangement() const { return mReverseArrangement; }
    void SetReverseArrangement(bool v) { mReverseArrangement = v; }
    bool childForceExpandWidth() const { return mChildForceExpandWidth; }
    void SetChildForceExpandWidth(bool v) { mChildForceExpandWidth = v; }
    bool childForceExpandHeight() const { return mChildForceExpandHeight; }
    void SetChildForceExpandHeight(bool v) { mChildForceExpandHeight = v; }
    bool childControlWidth() const { return mChildControlWidth; }
    void SetChildControlWidth(bool v) { mChildControlWidth = v; }
    bool childControlHeight() const { return mChildControlHeight; }
    void SetChildControlHeight(bool v) { mChildControlHeight = v; }

protected:
    friend void RegisterUITypes();
    float mSpacing = 0;
    bool mReverseArrangement = false;
    bool mChildForceExpandWidth = true;
    bool mChildForceExpandHeight = true;
    bool mChildControlWidth = false;
    bool mChildControlHeight = false;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {};
class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {};

class GridLayoutGroup : public LayoutGroup {
public:
    enum class Corner : int32_t { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis : int32_t { Horizontal = 0, Vertical = 1 };
    enum class Constraint : int32_t { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    Corner startCorner() const { return mStartCorner; }
    void SetStartCorner(Corner c) { mStartCorner = c; }
    Axis startAxis() const { return mStartAxis; }
    void SetStartAxis(Axis a) { mStartAxis = a; }
    Vector2 cellSize() const { return mCellSize; }
    void SetCellSize(Vector2 s) { mCellSize = s; }
    Vector2 spacing() const { return mSpacing; }
    void SetSpacing(Vector2 s) { mSpacing = s; }
    Constraint constraint() const { return mConstraint; }
    void SetConstraint(Constraint c) { mConstraint = c; }
    int constraintCount() const { return mConstraintCount; }
    void SetConstraintCount(int n) { mConstraintCount = n < 1 ? 1 : n; }

private:
    friend void RegisterUITypes();
    Corner mStartCorner = Corner::UpperLeft;
    Axis mStartAxis = Axis::Horizontal;
    Vector2 mCellSize{100, 100};
    Vector2 mSpacing{};
    Constraint mConstraint = Constraint::Flexible;
    int mConstraintCount = 2;
};

}  // namespace Engine
