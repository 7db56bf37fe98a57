/*
 * Flips an object through the sign of its local x scale.
 */
#include "BaseFrame/Localization/LocalizeMirror.h"

#include <cmath>

#include "platform/core/Transform.h"

namespace Tarvik {

void LocalizeMirror::Refresh(const Language& curLan) {
    Engine::Transform* t = transform();
    Engine::Vector3 s = t->localScale();
    // Taking the absolute value first makes repeated refreshes harmless.
    s.x = curLan.IsRtl ? std::fabs(s.x) : -std::fabs(s.x);
    t->SetLocalScale(s);
}

}  // namespace Tarvik
