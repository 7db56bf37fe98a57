#include "platform/ui/Image.h"

#include "platform/core/Transform.h"

namespace Engine {

void Image::SetNativeSize() {
    Sprite* s = sprite();
    RectTransform* rt = rectTransform();
    if (!s || !rt) return;
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({s->rect().width, s->rect().height});
}

}  // namespace Engine
