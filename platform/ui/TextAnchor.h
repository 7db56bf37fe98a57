#pragma once
// Alignment of text and of layout children: a row (upper, middle, lower) and a column (left, centre, right),
// numbered row by row.
#include <cstdint>

namespace Engine {

enum class TextAnchor : int32_t {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

// Column of an anchor: 0 left, 1 centre, 2 right.
inline int AnchorColumn(TextAnchor a) { return static_cast<int>(a) % 3; }
// Row of an anchor: 0 upper, 1 middle, 2 lower.
inline int AnchorRow(TextAnchor a) { return static_cast<int>(a) / 3; }
inline TextAnchor MakeAnchor(int row, int column) { return static_cast<TextAnchor>(row * 3 + column); }

}  // namespace Engine
