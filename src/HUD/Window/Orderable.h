#pragma once
// Authored sorting orders recorded by the child sorters.
#include <cstddef>
#include <functional>

#include "platform/core/Object.h"

namespace Tarvik {

struct Orderable {
    int originOrder = 0;
};

template <class T>
struct TargetOrderable {
    Engine::Ref<T> target;
    int originOrder = 0;
};

// Two records are the same entry when they name the same target.
template <class T>
struct TargetOrderableComp {
    bool operator()(const TargetOrderable<T>& a, const TargetOrderable<T>& b) const { return a.target == b.target; }
    size_t operator()(const TargetOrderable<T>& a) const { return std::hash<Engine::Ref<T>>()(a.target); }
};

}  // namespace Tarvik
