/*
 * Turns a change on this element into a layout request for its RectTransform; an object with
 * another kind of transform is skipped.
 */
#include "platform/ui/LayoutElement.h"

#include "platform/core/Transform.h"
#include "platform/ui/LayoutRebuilder.h"

namespace Engine {

void LayoutElement::SetDirty() {
    if (auto* rt = dynamic_cast<RectTransform*>(transform())) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

}  // namespace Engine
