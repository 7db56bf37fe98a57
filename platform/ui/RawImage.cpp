#include "platform/ui/RawImage.h"

#include "platform/core/Transform.h"

namespace Engine {

void RawImage::SetNativeSize() {
    Texture2D* t = texture();
    RectTransform* rt = rectTransform();
    if (!t || !rt) return;
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({static_cast<float>(t->width()) * mUvRect.width, static_cast<float>(t->height()) * mUvRect.height});
}

}  // namespace Engine
