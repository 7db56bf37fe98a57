#pragma once
// The quads of a posed skeleton's region attachments, in the skeleton's space, in draw order.
#include <vector>

#include "platform/skeleton/Skeleton.h"
#include "platform/ui/VertexHelper.h"

namespace Engine {

// Four vertices per visible region attachment (bottom-left, top-left, top-right, bottom-right), tinted by
// `tint`, the skeleton's and the slot's colours; UVs from the atlas region (0..1 when there is none).
void BuildSkeletonQuads(const Skeleton& skeleton, const Atlas* atlas, Color tint, std::vector<UIVertex>& out);

}  // namespace Engine
