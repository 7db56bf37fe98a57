#pragma once
// A posed instance of skeleton data: local and world bone transforms, slots with their attachment and colour.
#include <memory>
#include <vector>

#include "platform/skeleton/SkeletonData.h"

namespace Engine {

struct Bone {
    const BoneData* data = nullptr;
    int parent = -1;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    // World affine transform: (wx, wy) = (a*x + b*y + worldX, c*x + d*y + worldY).
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
    Vector2 LocalToWorld(Vector2 p) const { return {a * p.x + b * p.y + worldX, c * p.x + d * p.y + worldY}; }
};

struct Slot {
    const SlotData* data = nullptr;
    int bone = 0;
    const RegionAttachment* attachment = nullptr;
    Color color = Color::white();
};

class Skeleton {
public:
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);
    const SkeletonData& data() const { return *mData; }
    const std::shared_ptr<const SkeletonData>& dataPtr() const { return mData; }
    std::vector<Bone>& bones() { return mBones; }
    const std::vector<Bone>& bones() const { return mBones; }
    std::vector<Slot>& slots() { return mSlots; }
    const std::vector<Slot>& slots() const { return mSlots; }
    Bone* FindBone(std::string_view name);
    Slot* FindSlot(std::string_view name);

    void SetToSetupPose();
    void SetBonesToSetupPose();
    void SetSlotsToSetupPose();
    // Recomputes every bone's world transform from the local ones (parents first).
    void UpdateWorldTransform();

    Color color = Color::white();
    float& A() { return color.a; }
    float x = 0, y = 0, scaleX = 1, scaleY = 1;

private:
    std::shared_ptr<const SkeletonData> mData;
    std::vector<Bone> mBones;
    std::vector<Slot> mSlots;
};

}  // namespace Engine
