#include "platform/skeleton/SkeletonMesh.h"

namespace Engine {

void BuildSkeletonQuads(const Skeleton& skeleton, const Atlas* atlas, Color tint, std::vector<UIVertex>& out) {
    static constexpr Vector2 kWhole[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Written in place: the vector keeps last frame's size, so a steady skeleton reallocates nothing.
    const std::vector<Slot>& slots = skeleton.slots();
    const Bone* bones = skeleton.bones().data();
    if (out.size() < slots.size() * 4) out.resize(slots.size() * 4);
    UIVertex* v = out.data();
    const Color base = tint * skeleton.color;
    for (const Slot& slot : slots) {
        const RegionAttachment* att = slot.attachment;
        if (!att) continue;
        // Copied out of the skeleton: the vertex stores cannot change them.
        const Bone& bone = bones[slot.bone];
        const float a = bone.a, b = bone.b, c = bone.c, d = bone.d, x = bone.worldX, y = bone.worldY;
        const Vector2* uv = atlas && att->hasRegion ? att->uvs : kWhole;
        const Color color = base * slot.color;
        float px[4], py[4];
        for (int i = 0; i < 4; ++i) {
            const Vector2 p = att->corners[i];
            px[i] = a * p.x + b * p.y + x;
            py[i] = c * p.x + d * p.y + y;
        }
        for (int i = 0; i < 4; ++i, ++v) {
            v->position = {px[i], py[i], 0};
            v->color = color;
            v->uv0 = uv[i];
            v->uv1 = {};
        }
    }
    out.resize(static_cast<size_t>(v - out.data()));
}

}  // namespace Engine
