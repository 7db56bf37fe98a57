#include "platform/scrollview/ItemSizeTree.h"

#include <algorithm>

namespace Engine {

void ItemSizeTree::Reset(int count, double size) {
    mSizes.assign(static_cast<size_t>(std::max(count, 0)), size);
    Rebuild();
}

void ItemSizeTree::Insert(int index, int count, double size) {
    mSizes.insert(mSizes.begin() + index, static_cast<size_t>(count), size);
    Rebuild();
}

void ItemSizeTree::Remove(int index, int count) {
    mSizes.erase(mSizes.begin() + index, mSizes.begin() + index + count);
    Rebuild();
}

void ItemSizeTree::Rebuild() {
    const size_t n = mSizes.size();
    mTree.resize(n + 1);
    mTree[0] = 0;
    std::copy(mSizes.begin(), mSizes.end(), mTree.begin() + 1);
    mTotal = 0;
    for (size_t i = 1; i <= n; ++i) {
        mTotal += mSizes[i - 1];
        const size_t j = i + (i & (~i + 1));
        if (j <= n) mTree[j] += mTree[i];
    }
    mTopBit = 1;
    while (static_cast<size_t>(mTopBit) * 2 <= n) mTopBit *= 2;
    if (n == 0) mTopBit = 0;
}

void ItemSizeTree::Set(int index, double size) {
    const double delta = size - mSizes[static_cast<size_t>(index)];
    if (delta == 0) return;
    mSizes[static_cast<size_t>(index)] = size;
    mTotal += delta;
    const size_t n = mSizes.size();
    for (size_t i = static_cast<size_t>(index) + 1; i <= n; i += i & (~i + 1)) mTree[i] += delta;
}

double ItemSizeTree::Prefix(int index) const {
    double sum = 0;
    for (size_t i = static_cast<size_t>(index); i > 0; i -= i & (~i + 1)) sum += mTree[i];
    return sum;
}

int ItemSizeTree::FindByOffset(double offset, double gap) const {
    // Items 0..m-1 end at or before `offset` when Prefix(m) + (m - 1) * gap <= offset.
    if (offset < 0) return 0;
    const double limit = offset + gap;
    size_t pos = 0;
    double acc = 0;
    const size_t n = mSizes.size();
    for (size_t step = static_cast<size_t>(mTopBit); step > 0; step >>= 1) {
        const size_t next = pos + step;
        if (next <= n && acc + mTree[next] + static_cast<double>(next) * gap <= limit) {
            pos = next;
            acc += mTree[next];
        }
    }
    return static_cast<int>(pos);
}

}  // namespace Engine
