#pragma once
// Authored parameters of a recycling list: content panel, axis, direction, gravity, spacing, template.
#include <cstdint>

#include "platform/core/Object.h"
#include "platform/core/Transform.h"

namespace Engine {

enum class ListOrientation : int32_t { Vertical = 0, Horizontal = 1 };
enum class ContentGravity : int32_t { None = 0, Start = 1, Center = 2, End = 3 };

struct BaseParams {
    virtual ~BaseParams() = default;

    Ref<RectTransform> content;
    // Default: the content's parent.
    Ref<RectTransform> viewport;
    ListOrientation orientation = ListOrientation::Vertical;
    // Item 0 at the end edge.
    bool reverse = false;
    // Where content shorter than the viewport sits; None follows the content's pivot.
    ContentGravity gravity = ContentGravity::None;
    float spacing = 0;
    float paddingStart = 0, paddingEnd = 0;
    // 0: the item template's size along the axis.
    float defaultItemSize = 0;
    Ref<RectTransform> itemTemplate;
    int32_t recycleBinCapacity = 5;

    bool IsHorizontal() const { return orientation == ListOrientation::Horizontal; }
    // Sets the content's pivot on the scroll axis from the gravity (start, centre or end edge).
    void UpdateContentPivotFromGravityType();
};

}  // namespace Engine
