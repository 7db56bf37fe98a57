/*
 * Holds one posed copy of shared skeleton data. The constructor makes a bone and a slot for each
 * one in the data, takes the setup pose and computes the world transforms. Callers then change
 * local values through bones() and slots() and must call UpdateWorldTransform themselves, as the
 * pose setters leave the world values alone. Name lookups use the data's indexes, which match both
 * vectors.
 */
#include "platform/skeleton/Skeleton.h"

#include <cmath>
#include <numbers>

namespace Engine {

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : mData(std::move(data)) {
    mBones.resize(mData->bones.size());
    for (size_t i = 0; i < mBones.size(); ++i) {
        // Points into the shared data, which mData keeps alive.
        mBones[i].data = &mData->bones[i];
        mBones[i].parent = mData->bones[i].parent;
    }
    mSlots.resize(mData->slots.size());
    for (size_t i = 0; i < mSlots.size(); ++i) {
        mSlots[i].data = &mData->slots[i];
        mSlots[i].bone = mData->slots[i].bone;
    }
    SetToSetupPose();
    UpdateWorldTransform();
}

Bone* Skeleton::FindBone(std::string_view name) {
    const int i = mData->FindBone(name);
    return i < 0 ? nullptr : &mBones[i];
}

Slot* Skeleton::FindSlot(std::string_view name) {
    const int i = mData->FindSlot(name);
    return i < 0 ? nullptr : &mSlots[i];
}

void Skeleton::SetToSetupPose() {
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

void Skeleton::SetBonesToSetupPose() {
    for (Bone& b : mBones) {
        b.x = b.data->x;
        b.y = b.data->y;
        b.rotation = b.data->rotation;
        b.scaleX = b.data->scaleX;
        b.scaleY = b.data->scaleY;
    }
}

void Skeleton::SetSlotsToSetupPose() {
    for (size_t i = 0; i < mSlots.size(); ++i) {
        Slot& s = mSlots[i];
        s.color = s.data->color;
        s.attachment = s.data->attachment.empty() ? nullptr : mData->FindAttachment(static_cast<int>(i), s.data->attachment);
    }
}

void Skeleton::UpdateWorldTransform() {
    constexpr float kDeg = std::numbers::pi_v<float> / 180;
    // Relies on parents standing before their children, as ParseBones orders them: a parent's
    // matrix must be finished when it is read.
    for (Bone& b : mBones) {
        const float r = b.rotation * kDeg;
        const float cs = std::cos(r), sn = std::sin(r);
        // Rotation times scale: 90 degrees and scaleX 2 turn the local x axis into (0, 2).
        const float la = cs * b.scaleX, lb = -sn * b.scaleY, lc = sn * b.scaleX, ld = cs * b.scaleY;
        // Roots take the skeleton's own scale and position; children get them through the parent.
        if (b.parent < 0) {
            b.a = la * scaleX;
            b.b = lb * scaleX;
            b.c = lc * scaleY;
            b.d = ld * scaleY;
            b.worldX = b.x * scaleX + x;
            b.worldY = b.y * scaleY + y;
        } else {
            const Bone& p = mBones[b.parent];
            b.a = p.a * la + p.b * lc;
            b.b = p.a * lb + p.b * ld;
            b.c = p.c * la + p.d * lc;
            b.d = p.c * lb + p.d * ld;
            b.worldX = p.a * b.x + p.b * b.y + p.worldX;
            b.worldY = p.c * b.x + p.d * b.y + p.worldY;
        }
    }
}

}  // namespace Engine
