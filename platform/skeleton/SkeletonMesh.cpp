#include "platform/skeleton/SkeletonMesh.h"

#include <cmath>
#include <numbers>

namespace Engine {

void BuildSkeletonQuads(const Skeleton& skeleton, const Atlas* atlas, Color tint, std::vector<UIVertex>& out) {
    constexpr float kDeg = std::numbers::pi_v<float> / 180;
    out.clear();
    const Color base = tint * skeleton.color;
    for (const Slot& slot : skeleton.slots()) {
        const RegionAttachment* att = slot.attachment;
        if (!att) continue;
        const Bone& bone = skeleton.bones()[slot.bone];
        const float r = att->rotation * kDeg;
        const float cs = std::cos(r), sn = std::sin(r);
        const float hw = att->width / 2, hh = att->height / 2;
        const Vector2 corners[4] = {{-hw, -hh}, {-hw, hh}, {hw, hh}, {hw, -hh}};
        Vector2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        if (const AtlasRegion* region = atlas ? atlas->FindRegion(att->region) : nullptr) {
            const AtlasPage& page = atlas->pages[region->page];
            // Atlas rows count from the top of the page; UVs from the bottom.
            const float u0 = static_cast<float>(region->x) / page.width;
            const float u1 = static_cast<float>(region->x + region->width) / page.width;
            const float v1 = 1 - static_cast<float>(region->y) / page.height;
            const float v0 = 1 - static_cast<float>(region->y + region->height) / page.height;
            uv[0] = {u0, v0};
            uv[1] = {u0, v1};
            uv[2] = {u1, v1};
            uv[3] = {u1, v0};
        }
        const Color c = base * slot.color;
        for (int i = 0; i < 4; ++i) {
            const Vector2 local{att->x + cs * corners[i].x - sn * corners[i].y, att->y + sn * corners[i].x + cs * corners[i].y};
            const Vector2 w = bone.LocalToWorld(local);
            out.push_back(UIVertex::Make({w.x, w.y, 0}, c, uv[i]));
        }
    }
}

}  // namespace Engine
