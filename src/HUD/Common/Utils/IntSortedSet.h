#pragma once
// An ascending set of distinct integers with removal by condition (for scripts).
#include <set>

namespace Tarvik {

class IntSortedSet {
public:
    enum class ECondition : int { Exceed = 0, NotExceed = 1, LessThen = 2, NotLessThen = 3 };

    int Max() const { return mSet.empty() ? 0 : *mSet.rbegin(); }
    int Min() const { return mSet.empty() ? 0 : *mSet.begin(); }
    int Count() const { return static_cast<int>(mSet.size()); }
    std::set<int>& GetSet() { return mSet; }
    void Add(int value) { mSet.insert(value); }
    void Remove(int value) { mSet.erase(value); }
    // Exceed: x > value; NotExceed: x >= value; LessThen: x < value; NotLessThen: x <= value.
    void RemoveWhere(ECondition condition, int value);

    // Free for scripts; nothing here reads it.
    int predicate = 0;

private:
    std::set<int> mSet;
};

}  // namespace Tarvik
