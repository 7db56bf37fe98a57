#pragma once
// Item sizes along the scroll axis with prefix sums (a Fenwick tree over a buffer with free room at both
// ends): position, size change and offset lookup are O(log n); inserts and removes at either end are
// O(k log n); elsewhere, and resets, rebuild once in O(n).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine {

class ItemSizeTree {
public:
    int Count() const { return mCount; }
    void Reset(int count, double size);
    void Insert(int index, int count, double size);
    void Remove(int index, int count);
    double Get(int index) const { return mSizes[static_cast<size_t>(mBase + index)]; }
    // The sizes of the items from `index` on, contiguous.
    const double* From(int index) const { return mSizes.data() + mBase + index; }
    // Returns the change of the item's size.
    double Set(int index, double size);
    // Sum of the sizes of the items before `index` (0 <= index <= Count()).
    double Prefix(int index) const { return Raw(mBase + index) - Raw(mBase); }
    double Total() const { return mTotal; }
    // The first item whose cumulative end (sizes plus `gap` after each item) exceeds `offset`; Count() when none.
    int FindByOffset(double offset, double gap) const;
    // Changes with every reset, insert and remove (not with sizes set).
    uint64_t Layout() const { return mLayout; }

private:
    // Sum of the slots before physical slot p.
    double Raw(int p) const;
    void Add(int p, double delta);
    // Lays `sizes` out with free room on both sides and builds the tree in O(n).
    void Rebuild(const std::vector<double>& sizes);
    std::vector<double> Items() const;
    std::vector<double> mSizes;  // physical slots; free ones hold 0
    std::vector<double> mTree;   // 1-based Fenwick sums of mSizes
    int mBase = 0, mCount = 0;
    double mTotal = 0;
    size_t mTopBit = 0;
    uint64_t mLayout = 0;
};

}  // namespace Engine
