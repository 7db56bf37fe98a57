#pragma once
// Item sizes along the scroll axis with prefix sums (a Fenwick tree): position, size change and
// offset lookup are O(log n); resets, inserts and removes rebuild once in O(n).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine {

class ItemSizeTree {
public:
    int Count() const { return static_cast<int>(mSizes.size()); }
    void Reset(int count, double size);
    void Insert(int index, int count, double size);
    void Remove(int index, int count);
    double Get(int index) const { return mSizes[static_cast<size_t>(index)]; }
    void Set(int index, double size);
    // Sum of the sizes of the items before `index` (0 <= index <= Count()).
    double Prefix(int index) const;
    double Total() const { return mTotal; }
    // The first item whose cumulative end (sizes plus `gap` after each item) exceeds `offset`; Count() when none.
    int FindByOffset(double offset, double gap) const;

private:
    void Rebuild();
    std::vector<double> mSizes;
    std::vector<double> mTree;  // 1-based Fenwick sums of mSizes
    double mTotal = 0;
    int mTopBit = 0;
};

}  // namespace Engine
