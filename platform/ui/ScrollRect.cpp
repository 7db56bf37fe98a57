#include "platform/ui/ScrollRect.h"

namespace Engine {

RectTransform* ScrollRect::viewport() const {
    if (RectTransform* v = mViewport.get()) return v;
    RectTransform* c = content();
    return c ? dynamic_cast<RectTransform*>(c->parent()) : nullptr;
}

}  // namespace Engine
