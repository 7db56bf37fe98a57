/*
 * Holds the item sizes in a window of a larger slot array, with mBase as its first slot, and a
 * Fenwick tree over the whole array for prefix sums. Inserts and removes at an edge only move the
 * window into or out of the free room; others copy the items and rebuild. Free slots stay at 0,
 * which the sums and the offset search rely on.
 */
#include "platform/scrollview/ItemSizeTree.h"

#include <algorithm>

namespace Engine {

namespace {
// The lowest set bit, which is the number of slots node i sums: 12 gives 4, so mTree[12] covers
// slots 8 to 11.
size_t LowBit(size_t i) { return i & (~i + 1); }
}  // namespace

std::vector<double> ItemSizeTree::Items() const {
    return {mSizes.begin() + mBase, mSizes.begin() + mBase + mCount};
}

void ItemSizeTree::Rebuild(const std::vector<double>& sizes) {
    ++mLayout;
    mCount = static_cast<int>(sizes.size());
    // Room on each side for cheap edge inserts: 800 items get 100 free slots before and 100 after.
    const size_t room = std::max<size_t>(64, sizes.size() / 8);
    const size_t n = sizes.size() + 2 * room;
    mBase = static_cast<int>(room);
    mSizes.assign(n, 0.0);
    std::copy(sizes.begin(), sizes.end(), mSizes.begin() + mBase);
    mTree.assign(n + 1, 0.0);
    mTotal = 0;
    for (size_t i = 1; i <= n; ++i) {
        mTree[i] += mSizes[i - 1];
        mTotal += mSizes[i - 1];
        const size_t j = i + LowBit(i);
        // Node i is complete by now, as its children have lower indices, so one push to its parent
        // is enough.
        if (j <= n) mTree[j] += mTree[i];
    }
    mTopBit = 1;
    while (mTopBit * 2 <= n) mTopBit *= 2;
}

void ItemSizeTree::Reset(int count, double size) {
    Rebuild(std::vector<double>(static_cast<size_t>(std::max(count, 0)), size));
}

void ItemSizeTree::Add(int p, double delta) {
    const size_t n = mSizes.size();
    for (size_t i = static_cast<size_t>(p) + 1; i <= n; i += LowBit(i)) mTree[i] += delta;
}

double ItemSizeTree::Raw(int p) const {
    double sum = 0;
    for (size_t i = static_cast<size_t>(p); i > 0; i -= LowBit(i)) sum += mTree[i];
    return sum;
}

void ItemSizeTree::Insert(int index, int count, double size) {
    if (count <= 0) return;
    const bool atStart = index == 0 && mBase >= count;
    const bool atEnd = index == mCount && static_cast<size_t>(mBase + mCount + count) <= mSizes.size();
    if (!atStart && !atEnd) {
        std::vector<double> items = Items();
        items.insert(items.begin() + index, static_cast<size_t>(count), size);
        Rebuild(items);
        return;
    }
    ++mLayout;
    if (atStart) mBase -= count;
    const int from = atStart ? mBase : mBase + mCount;
    for (int p = from; p < from + count; ++p) {
        mSizes[static_cast<size_t>(p)] = size;
        Add(p, size);
    }
    mCount += count;
    mTotal += size * count;
}

void ItemSizeTree::Remove(int index, int count) {
    if (count <= 0) return;
    if (index != 0 && index + count != mCount) {
        std::vector<double> items = Items();
        items.erase(items.begin() + index, items.begin() + index + count);
        Rebuild(items);
        return;
    }
    ++mLayout;
    const int from = mBase + index;
    for (int p = from; p < from + count; ++p) {
        double& s = mSizes[static_cast<size_t>(p)];
        Add(p, -s);
        mTotal -= s;
        s = 0;
    }
    if (index == 0) mBase += count;
    mCount -= count;
    // Subtracting sizes one by one can leave a rounding residue.
    if (mCount == 0) mTotal = 0;
}

double ItemSizeTree::Set(int index, double size) {
    double& s = mSizes[static_cast<size_t>(mBase + index)];
    const double delta = size - s;
    if (delta == 0) return 0;
    s = size;
    mTotal += delta;
    Add(mBase + index, delta);
    return delta;
}

int ItemSizeTree::FindByOffset(double offset, double gap) const {
    // Items 0..m-1 end at or before `offset` when Prefix(m) + (m - 1) * gap <= offset: the largest such m, found
    // by a descent over physical slots (free slots hold 0, so the test stays monotonic).
    if (offset < 0 || mCount == 0) return 0;
    // The descent charges a gap for each physical slot, so the limit carries mBase gaps too. With
    // mBase 64, gap 10, sizes 100 and offset 210 the limit is 860; 66 slots cost 200 + 660 = 860,
    // so m is 2.
    const double limit = offset + gap + Raw(mBase) + static_cast<double>(mBase) * gap;
    size_t pos = 0;
    double acc = 0;
    const size_t n = mSizes.size();
    for (size_t step = mTopBit; step > 0; step >>= 1) {
        const size_t next = pos + step;
        if (next <= n && acc + mTree[next] + static_cast<double>(next) * gap <= limit) {
            pos = next;
            acc += mTree[next];
        }
    }
    const int m = static_cast<int>(pos) - mBase;
    // The descent may run on into the free slots after the last item.
    return std::clamp(m, 0, mCount);
}

}  // namespace Engine
