#pragma once
// The recorded ball paths as the path files carry them. A null list or entry is kept as nullopt: positions matter.
#include <cstdint>
#include <optional>
#include <vector>

// One sampled local position, each coordinate times 100.
struct PointInfo {
    std::int16_t x = 0;
    std::int16_t y = 0;

    bool operator==(const PointInfo&) const = default;
};

// One recorded path, first point first.
struct LineInfo {
    std::optional<std::vector<PointInfo>> line;

    bool operator==(const LineInfo&) const = default;
};

// The paths that end in one slot.
struct GridLines {
    std::optional<std::vector<std::optional<LineInfo>>> lines;

    bool operator==(const GridLines&) const = default;
};

// Normal paths per slot and face paths per face kind and slot (row-major, `faceKinds` rows).
struct AllPathInfo {
    static constexpr int kSlots = 13;
    static constexpr int kFaceKinds = 4;

    std::optional<std::vector<std::optional<GridLines>>> gridLines;
    std::optional<std::vector<std::optional<GridLines>>> faceGridLines;
    int faceKinds = kFaceKinds;

    bool operator==(const AllPathInfo&) const = default;
};
