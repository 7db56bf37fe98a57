#include "platform/ui/Graphic.h"

#include "platform/core/Transform.h"

namespace Engine {

RectTransform* Graphic::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

}  // namespace Engine
