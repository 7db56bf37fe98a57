#include "platform/skeleton/SkeletonMesh.h"

#include <algorithm>

namespace Engine {

void BuildSkeletonQuads(const Skeleton& skeleton, const Atlas* atlas, Color tint, std::vector<UIVertex>& out) {
    static constexpr Vector2 kWhole[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Written in place: the vector keeps last frame's size, so a steady skeleton reallocates nothing.
    size_t n = 0;
    const Color base = tint * skeleton.color;
    for (const Slot& slot : skeleton.slots()) {
        const RegionAttachment* att = slot.attachment;
        if (!att) continue;
        if (out.size() < n + 4) out.resize(std::max(n + 4, skeleton.slots().size() * 4));
        const Bone& bone = skeleton.bones()[slot.bone];
        const Vector2* uv = atlas && att->hasRegion ? att->uvs : kWhole;
        const Color c = base * slot.color;
        UIVertex* v = &out[n];
        for (int i = 0; i < 4; ++i) {
            const Vector2 w = bone.LocalToWorld(att->corners[i]);
            v[i].position = {w.x, w.y, 0};
            v[i].color = c;
            v[i].uv0 = uv[i];
            v[i].uv1 = {};
        }
        n += 4;
    }
    out.resize(n);
}

}  // namespace Engine
