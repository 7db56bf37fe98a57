/*
 * Removes the members on one side of a bound in a single pass.
 */
#include "HUD/Common/Utils/IntSortedSet.h"

#include <string>

#include "platform/core/Debug.h"

namespace Tarvik {

// With {1, 3, 5} and value 3, Exceed leaves {1, 3}, NotExceed {1}, LessThen {3, 5} and NotLessThen
// {5}. An unknown condition is logged and removes nothing.
void IntSortedSet::RemoveWhere(ECondition condition, int value) {
    switch (condition) {
        case ECondition::Exceed: std::erase_if(mSet, [&](int x) { return x > value; }); break;
        case ECondition::NotExceed: std::erase_if(mSet, [&](int x) { return x >= value; }); break;
        case ECondition::LessThen: std::erase_if(mSet, [&](int x) { return x < value; }); break;
        case ECondition::NotLessThen: std::erase_if(mSet, [&](int x) { return x <= value; }); break;
        default:
            Engine::Debug::LogError("[IntSortedSet][RemoveWhere] -> 未知的类型:" + std::to_string(static_cast<int>(condition)));
    }
}

}  // namespace Tarvik
