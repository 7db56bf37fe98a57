#pragma once
// Collections scripts cannot build themselves.
#include <vector>

#include "platform/core/Math.h"

namespace Tarvik {

class CollectionsGenericUtil {
public:
    static std::vector<Engine::Vector3> CreateVector3List() { return {}; }
};

}  // namespace Tarvik
